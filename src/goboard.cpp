// goboard: draws one fixed Go board as GBK text (code page 936) on standard output.
//
// This file is plain ASCII and every text is held as byte escapes, so a compiler reads it the same
// in any character set (UTF-8, code page 936, Latin-1) and the bytes written are always GBK's.

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

namespace {

// Title, 39 bytes: wei qi qi pan ("Go board") after 12 spaces, then gaps of 7, 6 and 6 spaces.
constexpr const char* title = "            \xCE\xA7       \xC6\xE5      \xC6\xE5      \xC5\xCC";

// Closing banner, 45 bytes: you xi jie shu ("game over") after 12 spaces, then gaps of 8. Its
// newline ends the bottom edge line; nothing follows it.
constexpr const char* closing_banner =
    "\n            \xD3\xCE        \xCF\xB7        \xBD\xE1        \xCA\xF8";

// The frame is heavy and the inner lines light. Each glyph is named by its code point and its
// Unicode name, less the words BOX DRAWINGS.
constexpr const char* top_left = "\xA9\xB3";     // U+250F HEAVY DOWN AND RIGHT
constexpr const char* top_edge = "\xA9\xD3";     // U+252F DOWN LIGHT AND HORIZONTAL HEAVY
constexpr const char* top_right = "\xA9\xB7";    // U+2513 HEAVY DOWN AND LEFT
constexpr const char* left_edge = "\xA9\xC4";    // U+2520 VERTICAL HEAVY AND RIGHT LIGHT
constexpr const char* crossing = "\xA9\xE0";     // U+253C LIGHT VERTICAL AND HORIZONTAL
constexpr const char* right_edge = "\xA9\xCC";   // U+2528 VERTICAL HEAVY AND LEFT LIGHT
constexpr const char* bottom_left = "\xA9\xBB";  // U+2517 HEAVY UP AND RIGHT
constexpr const char* bottom_edge = "\xA9\xDB";  // U+2537 UP LIGHT AND HORIZONTAL HEAVY
constexpr const char* bottom_right = "\xA9\xBF"; // U+251B HEAVY UP AND LEFT

constexpr const char* black_stone = "\xA1\xF1"; // U+25CF BLACK CIRCLE
constexpr const char* white_stone = "\xA1\xF0"; // U+25CB WHITE CIRCLE

// The loops count down: column n from 18 (left edge) to 1 (right edge), interior row m from 16
// (under the top edge) to 1 (above the bottom edge).
constexpr int columns = 18;
constexpr int interior_rows = 16;

struct stone_position {
    int n;
    int m;
    const char* glyph;
};

// Tested in this order. No two stones share a cell, so the order changes no output.
constexpr stone_position stone_positions[] = {
    // black
    {9, 14, black_stone},
    {6, 9, black_stone},
    {5, 3, black_stone},
    {4, 7, black_stone},
    {13, 8, black_stone},
    {15, 11, black_stone},
    // white
    {3, 12, white_stone},
    {5, 9, white_stone},
    {6, 10, white_stone},
    {7, 9, white_stone},
    {14, 6, white_stone},
    {13, 13, white_stone},
};

struct rules_line {
    int m;
    const char* piece; // replaces the row's right edge cell, and so begins with that glyph
};

// Each line is the right edge glyph, 7 spaces and the text, given above it in pinyin and English.
constexpr rules_line rules_panel[] = {
    // youxi guize ruxia: "The rules of the game are as follows:"
    {14, "\xA9\xCC       \xD3\xCE\xCF\xB7\xB9\xE6\xD4\xF2\xC8\xE7\xCF\xC2\xA3\xBA"},
    // heibai qi jiaoti luozi, heiqi xian xia: "Black and white place stones in turn, black first"
    {12, "\xA9\xCC       \xBA\xDA\xB0\xD7\xC6\xE5\xBD\xBB\xCC\xE6\xC2\xE4\xD7\xD3\xA3\xAC\xBA\xDA"
         "\xC6\xE5\xCF\xC8\xCF\xC2"},
    // shengli tiaojian wei: "The winning condition is:"
    {10, "\xA9\xCC       \xCA\xA4\xC0\xFB\xCC\xF5\xBC\xFE\xCE\xAA\xA3\xBA"},
    // yi fang qizi jiang ling yi fang qizi wanquan baowei: "One side's stones surround the other's"
    {8, "\xA9\xCC       \xD2\xBB\xB7\xBD\xC6\xE5\xD7\xD3\xBD\xAB\xC1\xED\xD2\xBB\xB7\xBD\xC6\xE5"
        "\xD7\xD3\xCD\xEA\xC8\xAB\xB0\xFC\xCE\xA7"},
    // zhu gewei wanjia youxi tiyan yukuai!!!: "Enjoy the game, every player!!!"
    {6, "\xA9\xCC       \xD7\xA3\xB8\xF7\xCE\xBB\xCD\xE6\xBC\xD2\xD3\xCE\xCF\xB7\xCC\xE5\xD1\xE9"
        "\xD3\xE4\xBF\xEC\xA3\xA1\xA3\xA1\xA3\xA1"},
};

// The text of interior cell (n, m), tried in this order: the left edge; on the right edge, its
// row's rules line or else the edge glyph; then the black and the white stones; else a crossing.
constexpr const char* cell_text(int n, int m)
{
    if (n == columns)
        return left_edge;
    if (n == 1) {
        for (const rules_line& line : rules_panel)
            if (line.m == m)
                return line.piece;
        return right_edge;
    }
    for (const stone_position& stone : stone_positions)
        if (stone.n == n && stone.m == m)
            return stone.glyph;
    return crossing;
}

constexpr const char* top_cell(int i)
{
    return i == columns ? top_left : i == 1 ? top_right : top_edge;
}

constexpr const char* bottom_cell(int p)
{
    return p == columns ? bottom_left : p == 1 ? bottom_right : bottom_edge;
}

// Compile-time checks of the tables: a wrong byte count, a stone on the frame or two stones on one
// cell fails the build. A stone moved to another free cell builds; the tests' picture catches it.

constexpr std::size_t length(const char* piece)
{
    return std::string_view(piece).size();
}

constexpr bool stones_inside_frame_and_apart()
{
    constexpr std::size_t count = std::size(stone_positions);
    for (std::size_t a = 0; a < count; ++a) {
        const stone_position& stone = stone_positions[a];
        // Between the left and right edges, so no stone replaces an edge glyph or a rules line.
        if (stone.n <= 1 || stone.n >= columns || stone.m < 1 || stone.m > interior_rows)
            return false;
        for (std::size_t b = a + 1; b < count; ++b)
            if (stone_positions[b].n == stone.n && stone_positions[b].m == stone.m)
                return false;
    }
    return true;
}
static_assert(stones_inside_frame_and_apart(), "a stone is outside the frame or shares a cell");

constexpr bool rules_lines_start_at_right_edge()
{
    for (const rules_line& line : rules_panel)
        if (std::string_view(line.piece).substr(0, 9) != "\xA9\xCC       ")
            return false;
    return true;
}
static_assert(rules_lines_start_at_right_edge(),
              "a rules line must begin with the right edge glyph and 7 spaces");
static_assert(length(cell_text(1, 14)) == 23 && length(cell_text(1, 12)) == 33 &&
                  length(cell_text(1, 10)) == 21 && length(cell_text(1, 8)) == 37 &&
                  length(cell_text(1, 6)) == 37,
              "rules line lengths of rows 14, 12, 10, 8 and 6");

static_assert(length(title) == 39 && length(closing_banner) == 45, "title and banner");

} // namespace

int main()
{
    // Each piece goes into stdio's buffer, so a redirected run reaches the system in one write.
    // The writes' results are left unchecked: the stream's error flag keeps any failure for the
    // check at the close.
    std::fputs(title, stdout);
    std::putchar('\n');
    for (int i = columns; i > 0; --i)
        std::fputs(top_cell(i), stdout);
    std::putchar('\n');
    for (int m = interior_rows; m > 0; --m) {
        for (int n = columns; n > 0; --n)
            std::fputs(cell_text(n, m), stdout);
        std::putchar('\n');
    }
    for (int p = columns; p > 0; --p)
        std::fputs(bottom_cell(p), stdout);
    std::fputs(closing_banner, stdout);

    // A lost picture is not success, for scripts and make that read the status. Redirected, the
    // whole picture is still in the buffer, so the flush makes the one write and its result says
    // whether it failed: glibc reports a full device there, and Wine's C runtime, whose fclose
    // would make that write and report success when it fails, reports it only there. Closing too
    // catches a file system that reports a failed write only at close. A failed flush or close
    // leaves its reason in errno. A write that failed earlier, as on a terminal that writes line by
    // line, is kept only by the stream's error flag, and its reason may be lost by now, so none is
    // given.
    const bool earlier_write_failed = std::ferror(stdout) != 0;
    if (std::fflush(stdout) != 0 || std::fclose(stdout) != 0) {
        std::fprintf(stderr, "goboard: write error: %s\n", std::strerror(errno));
        return 1;
    }
    if (earlier_write_failed) {
        std::fputs("goboard: write error\n", stderr);
        return 1;
    }
    return 0;
}
