// A program with the fault that the linkage test must find: it reads the environment (getenv) or,
// built with READS_LOCALE, takes its locale from the environment (setlocale; on Windows
// _wsetlocale, since a 32-bit MinGW-w64 program has setlocale from its C runtime).
#include <clocale>
#include <cstdio>
#include <cstdlib>

int main()
{
#if defined READS_LOCALE && defined _WIN32
    const char* read = _wsetlocale(LC_ALL, L"") != nullptr ? "set" : nullptr;
#elif defined READS_LOCALE
    const char* read = std::setlocale(LC_ALL, "");
#else
    const char* read = std::getenv("LANG");
#endif
    return std::puts(read != nullptr ? read : "") == EOF;
}
