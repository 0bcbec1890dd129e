# Shared by the benchmarks' run.sh: wall-clock stamps and the figures printed from them.
now() { date +%s.%N; }
fps() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.1f", n / s }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
best() { printf '%s\n' "$@" | sort -g | head -n 1; }  # the shortest of the times given
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { print b - a }'; }  # seconds from stamp a to stamp b
best_of_three() {  # command...; the best elapsed seconds of three runs (output dropped)
    # The stamps are the shell's own clock: taken with $(now), each would start a subshell
    # and a date process inside the interval (about 1.7 ms), counted as the command's time.
    local times=() a b
    for _ in 1 2 3; do
        a=${EPOCHREALTIME/,/.}
        "$@" >/dev/null 2>&1
        b=${EPOCHREALTIME/,/.}
        times+=("$(elapsed "$a" "$b")")
    done
    best "${times[@]}"
}
goal() {  # label figure target: a figure beside the goal it is held to
    awk -v l="$1" -v r="$2" -v g="$3" \
        'BEGIN { printf "%s: %.2f, goal >= %.2f: %s\n", l, r, g, (r + 0 >= g + 0 ? "met" : "NOT MET") }'
}
