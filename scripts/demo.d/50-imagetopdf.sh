#!/usr/bin/env bash
# Image to PDF: three JPEGs made with ImageMagick converted into out/demo/images.pdf by
# the office host stand-in through libimagetopdf; prints the page count pdfinfo reads.
set -euo pipefail
dir="$OUT/imagetopdf"
mkdir -p "$dir"
convert -size 640x480 gradient:navy-orange "$dir/a.jpg"
convert -size 480x640 plasma:fractal -seed 7 "$dir/b.jpg" 2>/dev/null || convert -size 480x640 xc:teal "$dir/b.jpg"
convert -size 800x600 pattern:checkerboard "$dir/c.jpg"
classes="$BUILD/platform/hosts/office/officehost_java.classes:$BUILD/platform/java/android_framework_java.classes"
java -Djava.library.path="$BUILD/out/lib" -Djava.io.tmpdir="$dir" -cp "$classes" \
    officehost.OfficeHost "$OUT/images.pdf" "$dir/a.jpg" "$dir/b.jpg" "$dir/c.jpg" \
    2>/dev/null | grep -E "SaveDoc" | sed "s/^officehost: /imagetopdf: /"
echo "imagetopdf: images.pdf has $(pdfinfo "$OUT/images.pdf" | awk '/^Pages:/ {print $2}') pages"
