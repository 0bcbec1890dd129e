# Shared by the benchmarks' run.sh: wall-clock stamps and the figures printed from them.
# The shell's own clock: a date process would be started inside every timed interval.
now() { echo "${EPOCHREALTIME/,/.}"; }
fps() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.1f", n / s }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
best() { printf '%s\n' "$@" | sort -g | head -n 1; }  # the shortest of the times given
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { print b - a }'; }  # seconds from stamp a to stamp b
best_of_three() {  # command...; the best elapsed seconds of three runs (output dropped)
    # Read straight from the clock: $(now) would add a subshell to the interval.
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
