// The one MD5 of the security handler (RFC 1321), over the shared one.
#pragma once

#include <cstdint>

void PDFMd5(const uint8_t* data, int n, uint8_t digest[16]);
