#!/usr/bin/env bash
# Fails, naming the files, when a C++ file of the tree is not as .clang-format lays it out.
# `tools/format-check.sh --fix` lays them out instead.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
else
    mapfile -d '' files < <(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0)
fi
if [[ "${1:-}" == --fix ]]; then
    clang-format -i "${files[@]}"
    exit 0
fi
off=()
for file in "${files[@]}"; do
    clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || off+=("$file")
done
if [[ ${#off[@]} -gt 0 ]]; then
    echo "format-check: not laid out as .clang-format says (tools/format-check.sh --fix):" >&2
    printf '  %s\n' "${off[@]}" >&2
    exit 1
fi
echo "format-check: ${#files[@]} files as .clang-format lays them out"
