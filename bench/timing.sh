# Shared by the benchmarks' run.sh: wall-clock stamps and the figures printed from them.
now() { date +%s.%N; }
fps() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.1f", n / s }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
best() { printf '%s\n' "$@" | sort -g | head -n 1; }  # the shortest of the times given
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { print b - a }'; }  # seconds from stamp a to stamp b
