#!/usr/bin/env bash
# One line of the installed versions of the libraries that decide conversion results and the
# look of windows, so that a Debian update that changes them shows in every test log.
set -euo pipefail
packages=(libmagickcore-6.q16-6 libheif1 libde265-0 libraw20 libqt6core6 libjpeg62-turbo)
line=""
for p in "${packages[@]}"; do
  v=$(dpkg-query -W -f='${Version}' "$p" 2>/dev/null || true)
  line+="${line:+, }$p ${v:-missing}"
done
echo "versions: $line"
