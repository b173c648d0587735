#!/usr/bin/env bash
# Checks the expected picture against a second derivation: board.txt encoded character by character
# with the codes of gbk-codes.txt instead of iconv, and without the newline that ends the text file.
#
#   check-fixture.sh [FIXTURE]    (board.gbk by default)
set -euo pipefail
tests=$(cd "$(dirname "$0")" && pwd)
fixture=${1:-$tests/board.gbk}
source "$tests/common.sh"
command -v perl >/dev/null || skip "no perl here to encode board.txt"
# Debian's essential perl-base lacks the modules that read UTF-8.
perl -MPerlIO::encoding -MEncode -e 1 2>"$work/perl-err" ||
    skip "perl here lacks PerlIO::encoding or Encode (perl-base alone?): $(head -n 1 "$work/perl-err")"

perl -Mstrict -Mwarnings -e '
    my ($codes, $text, $fixture) = @ARGV;
    my %gbk = ("\n" => "\n", " " => " ");
    open my $in, "<:encoding(UTF-8)", $codes or die "$codes: $!\n";
    while (<$in>) {
        next if /^#/;
        my ($char, $point, @bytes) = split;
        $point eq sprintf("U+%04X", ord $char) or die "$codes line $.: $char is not $point\n";
        $gbk{$char} = join "", map { chr hex } @bytes;
    }
    open $in, "<:encoding(UTF-8)", $text or die "$text: $!\n";
    my $picture = join "", map { $gbk{$_} // die sprintf("%s: no code for U+%04X\n", $text, ord) }
        split //, do { local $/; <$in> };
    $picture =~ s/\n\z// or die "$text: does not end with a newline\n";
    open $in, "<:raw", $fixture or die "$fixture: $!\n";
    my $expected = do { local $/; <$in> };
    $picture eq $expected or die "$fixture differs from $text encoded with $codes\n";
    print "$fixture: ", length $expected, " bytes, the same as $text encoded with $codes\n";
' "$tests/gbk-codes.txt" "$tests/board.txt" "$fixture" || exit 1 # perl dies with 255 otherwise
