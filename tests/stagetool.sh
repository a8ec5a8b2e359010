#!/usr/bin/env bash
# The stage tool over the shipped stages and over broken ones.
# usage: stagetool.sh PATH/TO/korvane-stagetool REPO shipped|generated|errors|codes
#   shipped: every stage/N.stg passes the check, is exactly what stage-src/N.txt builds to, reads
#            back as text that builds to the same bytes, tests/solutions/N.txt is what the
#            tool records from the moves written in it, and teach/N.txt is the teaching line
#            (the title) of stage-src/N.txt.
#   generated: each stage whose text names a seed and level is what the generator makes of them.
#   errors:  damaged files and texts are reported with the file, the line and the cell at fault.
#   codes:   code, decode and daily: a stage back from its code, a bad code or date refused with
#            one line and status 2, the day's stage the same in every time zone.
#   slides:  solve with more slides allowed than a stage needs answers within 2 s with the
#            stage's allowance, and its plan clears the stage.
set -euo pipefail
tool=${1:?usage: stagetool.sh TOOL REPO shipped|errors}
repo=${2:?usage: stagetool.sh TOOL REPO shipped|errors}
what=${3:?usage: stagetool.sh TOOL REPO shipped|errors}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

shipped() {
    local n=0
    while [[ -e "$repo/stage/$n.stg" ]]; do
        local stg="$repo/stage/$n.stg"
        "$tool" check "$stg" || fail "stage $n does not pass the check"
        if "$tool" build "$repo/stage-src/$n.txt" "$tmp/$n.stg"; then
            cmp -s "$stg" "$tmp/$n.stg" || fail "stage/$n.stg differs from the build of stage-src/$n.txt"
        else
            fail "stage-src/$n.txt does not build"
        fi
        "$tool" text "$stg" > "$tmp/$n.txt" && "$tool" build "$tmp/$n.txt" "$tmp/$n.back.stg" &&
            cmp -s "$stg" "$tmp/$n.back.stg" || fail "stage $n does not survive text and back"
        if "$tool" record "$stg" "$repo/tests/solutions/$n.txt" > "$tmp/$n.sol" 2> "$tmp/$n.err"; then
            diff -u "$repo/tests/solutions/$n.txt" "$tmp/$n.sol" ||
                fail "tests/solutions/$n.txt is not what its moves record to"
        else
            cat "$tmp/$n.err"
            fail "the moves of tests/solutions/$n.txt do not clear stage $n"
        fi
        # Every stage has a teaching line beside it, the title of its text form, which the
        # hint shows under the board.
        if [[ -s "$repo/teach/$n.txt" ]]; then
            [[ "$(cat "$repo/teach/$n.txt")" == "$(head -1 "$repo/stage-src/$n.txt" | sed 's/^# *//')" ]] ||
                fail "teach/$n.txt is not the first comment line of stage-src/$n.txt"
            [[ $(wc -l < "$repo/teach/$n.txt") -eq 1 && $(wc -m < "$repo/teach/$n.txt") -le 64 ]] ||
                fail "teach/$n.txt is not one line of at most 63 characters"
        else
            fail "stage $n has no teaching line in teach/$n.txt"
        fi
        n=$((n + 1))
    done
    [[ $n -ge 30 ]] || fail "only $n stages"
    [[ $(find "$repo/stage" -name '*.stg' | wc -l) -eq $n ]] || fail "stage/ holds files beside 0..$((n - 1)).stg"
}

# check FILE must fail (status 1) and say MESSAGE.
expect_check() {
    local file=$1 message=$2 status=0
    "$tool" check "$file" > /dev/null 2> "$tmp/err" || status=$?
    [[ $status -eq 1 ]] || fail "check $file: status $status, expected 1"
    grep -qF -- "$message" "$tmp/err" || { fail "check $file does not say: $message"; cat "$tmp/err"; }
}

# Writes the 16-bit value V at value index I of a copy of the good stage.
patched() {
    local out=$1 index=$2 value=$3
    cp "$tmp/good.stg" "$out"
    local lo=$((value & 255)) hi=$(((value >> 8) & 255))
    printf "$(printf '\\%03o\\%03o' $lo $hi)" |
        dd of="$out" bs=1 seek=$((2 * index)) conv=notrunc status=none
}

errors() {
    cat > "$tmp/good.txt" <<'EOF'
# a small good stage
bulb top 4
strikes 2
.........
.........
.........
...rrr...
...rRr...
...rrr...
.........
.........
.........
EOF
    "$tool" build "$tmp/good.txt" "$tmp/good.stg" || fail "the good stage does not build"
    "$tool" check "$tmp/good.stg" "$tmp/good.txt" || fail "the good stage does not pass"

    # Binary files: the cell (column,row) or the field at fault.
    head -c 100 "$tmp/good.stg" > "$tmp/short.stg"
    expect_check "$tmp/short.stg" "short.stg: 100 bytes, a stage file holds 170: cell (5,5) onwards is missing"
    head -c 167 "$tmp/good.stg" > "$tmp/short2.stg"
    expect_check "$tmp/short2.stg" "short2.stg: 167 bytes, a stage file holds 170: BulbSide onwards is missing"
    { cat "$tmp/good.stg"; printf 'xx'; } > "$tmp/long.stg"
    expect_check "$tmp/long.stg" "long.stg: 172 bytes, a stage file holds 170"
    patched "$tmp/cell.stg" $((9 * 3 + 2)) 11
    expect_check "$tmp/cell.stg" "cell.stg: cell (2,3): value 11 out of range 0..10"
    patched "$tmp/neg.stg" 80 65535
    expect_check "$tmp/neg.stg" "neg.stg: cell (8,8): value -1 out of range 0..10"
    patched "$tmp/side.stg" 83 4
    expect_check "$tmp/side.stg" "side.stg: BulbSide 4 out of range 0..3"
    patched "$tmp/row.stg" 82 3
    expect_check "$tmp/row.stg" "row.stg: BulbRow 3 disagrees with the top bulb (must be 0)"
    patched "$tmp/col.stg" 81 9
    expect_check "$tmp/col.stg" "col.stg: BulbCol 9 out of range 0..8"
    patched "$tmp/none.stg" 84 0
    expect_check "$tmp/none.stg" "none.stg: StrikesLeft 0 out of range 1..6"
    patched "$tmp/seven.stg" 84 7
    expect_check "$tmp/seven.stg" "seven.stg: StrikesLeft 7 out of range 1..6"
    head -c 0 /dev/null > "$tmp/empty.stg"
    expect_check "$tmp/empty.stg" "empty.stg: no blocks on the board"
    expect_check "$tmp/missing.stg" "missing.stg: cannot be read"
    # One bad file among good ones still fails the whole check, and names only itself.
    local status=0
    "$tool" check "$tmp/good.stg" "$tmp/cell.stg" 2> "$tmp/err" || status=$?
    [[ $status -eq 1 ]] || fail "check with one bad file: status $status"
    ! grep -q good.stg "$tmp/err" || fail "check blames the good file"

    # A FIFO or a folder in the place of a stage file cannot be read; the check does not wait.
    mkfifo "$tmp/fifo.stg"
    mkdir "$tmp/folder.stg"
    expect_check "$tmp/fifo.stg" "fifo.stg: cannot be read"
    expect_check "$tmp/folder.stg" "folder.stg: cannot be read"

    # A line of only a vertical tab or a form feed is as blank as an empty one.
    { head -n 3 "$tmp/good.txt"; printf '\v\n\f\n \v\t\f\r\n'; tail -n +4 "$tmp/good.txt"; } > "$tmp/blanks.txt"
    "$tool" check "$tmp/blanks.txt" || fail "blank lines of vertical tabs and form feeds are not blank"

    # Text forms: the file, the line and the cell.
    sed '5s/.*/...x.....#/' "$tmp/good.txt" > "$tmp/char.txt"
    expect_check "$tmp/char.txt" "char.txt:5: cell (3,1): 'x' is not a cell"
    sed '6s/.*/..../' "$tmp/good.txt" > "$tmp/narrow.txt"
    expect_check "$tmp/narrow.txt" "narrow.txt:6: row 2 has 4 cells, a row has 9"
    sed '2s/.*/bulb up 4/' "$tmp/good.txt" > "$tmp/bulb.txt"
    expect_check "$tmp/bulb.txt" "bulb.txt:2: bulb side 'up' is not top, right, bottom or left"
    sed '2s/.*/bulb left 9/' "$tmp/good.txt" > "$tmp/index.txt"
    expect_check "$tmp/index.txt" "index.txt:2: bulb index '9' is not a column or row 0..8"
    sed '3s/.*/strikes 7/' "$tmp/good.txt" > "$tmp/strikes.txt"
    expect_check "$tmp/strikes.txt" "strikes.txt:3: write the allowance as 'strikes N' with N from 1 to 6"
    { cat "$tmp/good.txt"; echo "........."; } > "$tmp/tall.txt"
    expect_check "$tmp/tall.txt" "tall.txt:13: a tenth row (a stage has nine)"
    sed '2d' "$tmp/good.txt" > "$tmp/nobulb.txt"
    expect_check "$tmp/nobulb.txt" "nobulb.txt: no bulb line"
    sed 's/[rR]/./g' "$tmp/good.txt" > "$tmp/bare.txt"
    expect_check "$tmp/bare.txt" "bare.txt: no blocks on the board"

    # A bad text builds nothing; a bad stage file has no text form.
    status=0
    "$tool" build "$tmp/char.txt" "$tmp/out.stg" 2> /dev/null || status=$?
    [[ $status -eq 1 && ! -e "$tmp/out.stg" ]] || fail "build of a bad text: status $status or a file made"
    status=0
    "$tool" text "$tmp/cell.stg" > /dev/null 2>&1 || status=$?
    [[ $status -eq 1 ]] || fail "text of a bad stage: status $status"

    # solve says when there is no solution, and stops.
    sed 's/rRr/r.r/' "$tmp/good.txt" > "$tmp/orbless.txt"
    status=0
    timeout 60 "$tool" solve "$tmp/orbless.txt" --slides 2 > "$tmp/out" 2>&1 || status=$?
    [[ $status -eq 1 ]] && grep -q "no solution" "$tmp/out" || fail "solve of an unsolvable stage: status $status, $(cat "$tmp/out")"
    status=0
    "$tool" solve "$tmp/char.txt" > /dev/null 2>&1 || status=$?
    [[ $status -eq 1 ]] || fail "solve of a malformed stage: status $status"

    # generate: a bad seed or level is refused with a message.
    for args in "--seed x --level 1" "--seed -1 --level 1" "--seed 18446744073709551616 --level 1" \
                "--seed 1 --level 0" "--seed 1 --level 6" "--seed 1 --level" "--level 2" "--seed 1"; do
        status=0
        # shellcheck disable=SC2086
        "$tool" generate $args > /dev/null 2> "$tmp/err" || status=$?
        [[ $status -eq 2 && -s "$tmp/err" ]] || fail "generate $args: status $status"
    done

    # Usage.
    for args in "" "check" "build one" "text" "frobnicate x"; do
        status=0
        # shellcheck disable=SC2086
        "$tool" $args > /dev/null 2>&1 || status=$?
        [[ $status -eq 2 ]] || fail "'$args': status $status, expected 2"
    done
}

# Every generated stage (its text names the seed and level) is what the generator makes from them.
generated() {
    local n=0 found=0
    while [[ -e "$repo/stage-src/$n.txt" ]]; do
        local src="$repo/stage-src/$n.txt" line
        line=$(grep -m1 '^# generated: seed ' "$src" || true)
        if [[ -n $line ]]; then
            read -r _ _ _ seed _ level <<< "$line"
            "$tool" generate --seed "$seed" --level "$level" > "$tmp/gen.txt" 2> /dev/null ||
                fail "stage $n: generate --seed $seed --level $level fails"
            diff -u "$src" "$tmp/gen.txt" || fail "stage $n is not what seed $seed level $level makes"
            found=$((found + 1))
        fi
        n=$((n + 1))
    done
    [[ $found -ge 1 ]] || fail "no generated stage"
    # The hardest level, which no shipped stage comes from yet: its stage builds, and the moves
    # it notes clear it with three slides.
    "$tool" generate --seed 1 --level 5 > "$tmp/five.txt" 2> /dev/null || fail "level 5 makes nothing"
    "$tool" build "$tmp/five.txt" "$tmp/five.stg" || fail "the level 5 stage does not build"
    sed -n 's/^# > //p' "$tmp/five.txt" > "$tmp/five.plan"
    [[ $(grep -c '^slide' "$tmp/five.plan") -eq 3 ]] || fail "the level 5 stage does not take three slides"
    "$tool" record "$tmp/five.stg" "$tmp/five.plan" > /dev/null 2>&1 ||
        fail "the level 5 stage's moves do not clear it"
}

# The command must exit with status 2 and say MESSAGE in one line.
expect_usage() {
    local message=$1 status=0
    shift
    "$tool" "$@" > /dev/null 2> "$tmp/err" || status=$?
    [[ $status -eq 2 ]] || fail "$*: status $status, expected 2"
    [[ $(wc -l < "$tmp/err") -eq 1 ]] || fail "$*: not one line"
    grep -qF -- "$message" "$tmp/err" || { fail "$* does not say: $message"; cat "$tmp/err"; }
}

codes() {
    local n=0 code
    while [[ -e "$repo/stage/$n.stg" ]]; do
        code=$("$tool" code "$repo/stage/$n.stg") || fail "no code for stage $n"
        [[ ${#code} -le 60 ]] || fail "the code of stage $n is ${#code} characters"
        "$tool" decode "$code" "$tmp/back.stg" && cmp -s "$repo/stage/$n.stg" "$tmp/back.stg" ||
            fail "stage $n does not come back from its code $code"
        [[ $("$tool" code "$repo/stage-src/$n.txt") == "$code" ]] ||
            fail "stage-src/$n.txt has another code than stage/$n.stg"
        n=$((n + 1))
    done
    code=$("$tool" code "$repo/stage/0.stg")
    expect_usage "decode: the stage code is empty" decode "" "$tmp/x.stg"
    expect_usage "decode: the stage code has '!' at character 2" decode 'B!' "$tmp/x.stg"
    expect_usage "decode: the stage code is of version 2: this game reads version 1" \
        decode "C${code:1}" "$tmp/x.stg"
    expect_usage "decode: the stage code does not add up" decode "${code}A" "$tmp/x.stg"
    [[ ! -e $tmp/x.stg ]] || fail "a refused code wrote a stage file"
    expect_usage "code: $tmp/missing.stg: cannot be read" code "$tmp/missing.stg"
    printf 'not a stage\n' > "$tmp/junk.txt"
    expect_usage "code: $tmp/junk.txt:" code "$tmp/junk.txt"
    expect_usage "daily: '2023-02-29' is not a date from 1970-01-01 to 9999-12-31 written YYYY-MM-DD" \
        daily 2023-02-29 "$tmp/x.stg"
    expect_usage "daily: 'tomorrow' is not a date" daily tomorrow "$tmp/x.stg"

    # The stage of a date, and today's: the UTC date, whatever the zone says it is there.
    "$tool" daily 2026-12-13 "$tmp/d.stg" > "$tmp/d.out" || fail "daily 2026-12-13 fails"
    "$tool" check "$tmp/d.stg" || fail "the day's stage does not pass the check"
    [[ $(cut -d" " -f6 "$tmp/d.out") == $(grep '^2026-12-13 ' "$repo/tests/daily.txt" | cut -d' ' -f2) ]] ||
        fail "daily 2026-12-13 is not the stage tests/daily.txt records"
    local tries east west
    for tries in 1 2 3; do
        TZ=Pacific/Kiritimati "$tool" daily today "$tmp/east.stg" > "$tmp/east.out"
        TZ=Pacific/Pago_Pago "$tool" daily today "$tmp/west.stg" > "$tmp/west.out"
        east=$(cut -d' ' -f1 "$tmp/east.out") west=$(cut -d' ' -f1 "$tmp/west.out")
        [[ $east != "$west" ]] || break  # else midnight UTC fell in between: once more
    done
    [[ $east == "$(date -u +%F)" || $west == "$(date -u +%F)" ]] || fail "today is not the UTC date: $east"
    [[ $east == "$west" ]] && cmp -s "$tmp/east.stg" "$tmp/west.stg" ||
        fail "today's stage differs between time zones: $east, $west"
}

slides() {
    # stage, slides allowed (its recorded solution makes 4, 5, 3, 5); the time is the solver's
    # own (user and system), which other work on a shared machine does not stretch.
    local n allowed ms n_allowed limit=2000 TIMEFORMAT='%3U %3S'
    # The sanitizer build runs the same search several times slower.
    [[ -z ${ASAN_OPTIONS:-} ]] || limit=10000
    for n_allowed in "26 6" "22 9" "24 7" "28 9"; do
        read -r n allowed <<< "$n_allowed"
        { time "$tool" solve "$repo/stage-src/$n.txt" --slides "$allowed" > "$tmp/$n.plan" 2> /dev/null; } 2> "$tmp/$n.time" ||
            fail "solve of stage $n with $allowed slides: $(head -1 "$tmp/$n.plan")"
        ms=$(awk '{ printf "%d", ($1 + $2) * 1000 }' "$tmp/$n.time")
        echo "stage $n, $allowed slides: $ms ms of CPU, $(head -1 "$tmp/$n.plan")"
        ((ms <= limit)) || fail "solve of stage $n with $allowed slides took $ms ms of CPU"
        local want
        want=$(sed -n 's/^strikes //p' "$repo/stage-src/$n.txt")
        grep -qx "# $want strikes\\{0,1\\} (allowed $want)" "$tmp/$n.plan" ||
            fail "stage $n with $allowed slides: $(head -1 "$tmp/$n.plan"), not $want strikes"
        "$tool" record "$repo/stage/$n.stg" "$tmp/$n.plan" > /dev/null 2>&1 ||
            fail "the plan found for stage $n with $allowed slides does not clear it"
    done
}

case $what in
    shipped) shipped ;;
    slides) slides ;;
    generated) generated ;;
    errors) errors ;;
    codes) codes ;;
    *) echo "unknown part $what"; exit 2 ;;
esac
[[ $failures -eq 0 ]] || { echo "$failures failures"; exit 1; }
echo ok
