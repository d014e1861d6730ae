#!/usr/bin/env bash
# Every .m file that users get must run in MATLAB as well as in Octave: this
# fails on Octave-only syntax outside strings and comments. The test scripts
# under tests/ run in Octave alone and are not checked.
# Usage: check_m_files.sh SOURCE_DIR
set -u
cd "$1" || exit 1
files=$(git ls-files '*.m' '*.m.in' 2>/dev/null | grep -v '^tests/')
[ -n "$files" ] || files=$(find . \( -name '*.m' -o -name '*.m.in' \) -not -path './tests/*' -not -path './build*' | sed 's|^\./||')
[ -n "$files" ] || { echo "FAIL: no .m files found"; exit 1; }

# shellcheck disable=SC2086
perl -e '
use strict;
use warnings;
my @rules = (
    [qr/!/, "! or != (MATLAB: ~, ~=)"],
    [qr/#/, "# comment (MATLAB: %)"],
    [qr/"/, "double-quoted string (MATLAB: a string object, not a char array)"],
    [qr/(?<![\w.])(printf|puts|fputs|fdisp)\s*\(/, "Octave-only output function (MATLAB: fprintf, disp)"],
    [qr/\b(endfor|endif|endwhile|endfunction|endswitch|end_try_catch|end_unwind_protect|unwind_protect|until)\b/,
     "Octave-only keyword (MATLAB: end)"],
    [qr/(\+\+|--|[-+*\/^|&]=)/, "increment or compound assignment"],
    [qr/(?<![\w.])(rows|columns)\s*\(/, "Octave-only function (MATLAB: size(x, 1), size(x, 2))"],
    [qr/\)\(/, "indexing the result of a call, f(x)(k) (MATLAB: assign it first)"],
);
my $failures = 0;
for my $file (@ARGV) {
    open(my $fh, "<", $file) or die "$file: $!";
    my $block = 0;
    while (my $line = <$fh>) {
        chomp $line;
        if ($line =~ /^\s*%\{\s*$/) { $block++; next; }
        if ($block) { $block-- if $line =~ /^\s*%\}\s*$/; next; }
        # The code of the line: strings blanked, the comment cut. A quote
        # right after a name, a closing bracket, a dot or a quote transposes;
        # elsewhere it opens a string, in which two quotes stand for one.
        my $code = "";
        my @c = split //, $line;
        my $i = 0;
        while ($i < @c) {
            my $ch = $c[$i];
            last if $ch eq "%";
            if ($ch eq "\x27" && !($code =~ /[\w)\]}.\x27]$/)) {
                $i++;
                while ($i < @c) {
                    if ($c[$i] eq "\x27") {
                        last unless $i + 1 < @c && $c[$i + 1] eq "\x27";
                        $i++;
                    }
                    $i++;
                }
                $code .= "\x27\x27";
                $i++;
                next;
            }
            $code .= $ch;
            $i++;
        }
        # "~=" is MATLAB inequality, not a compound assignment.
        (my $checked = $code) =~ s/~=/  /g;
        $checked =~ s/[<>=]=/  /g;
        for my $rule (@rules) {
            my ($pattern, $what) = @$rule;
            if ($checked =~ $pattern) {
                print "FAIL: $file:$.: $what: $line\n";
                $failures++;
            }
        }
    }
    close($fh);
}
print scalar(@ARGV), " .m files: ", ($failures ? "$failures Octave-only constructs" : "MATLAB-compatible"), "\n";
exit($failures ? 1 : 0);
' $files
