// A program with the fault that the linkage test must find: it reads the environment (getenv) or,
// built with READS_LOCALE, takes its locale from the environment (setlocale).
#include <clocale>
#include <cstdio>
#include <cstdlib>

int main()
{
#ifdef READS_LOCALE
    const char* read = std::setlocale(LC_ALL, "");
#else
    const char* read = std::getenv("LANG");
#endif
    return std::puts(read != nullptr ? read : "") == EOF;
}
