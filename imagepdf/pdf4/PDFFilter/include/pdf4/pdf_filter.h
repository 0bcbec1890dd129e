// The image-to-PDF job and its driver: the job body KlJobImageToPDF (declared by the
// event engine) checks the temporary folder and the page size, and PDFFilterImagesToPDF
// turns a list of image files into one PDF, one page per image, through PDFExport.
// Fed by the engine's job task; feeds the writer and the host's OnSaveDoc.
#pragma once

#include <klcommon/kl_engine.h>

#include <cstdint>

class KlImage;

// 1 when the PDF was written, 0 otherwise.
int KlImageToPDF(KlJobEvent* event);
// width and height -1: automatic page sizes. 1 when the PDF was written.
int16_t PDFFilterImagesToPDF(const char* destination, int count, const char* paths, int32_t width,
                             int32_t height);

// The process-wide PDFExport holder. path may end in "XXXXXX" (a new file is made from
// it and the name filled in). rect: left, top, right, bottom.
bool PDFFilterBegin(char* path, const int32_t* rect, int pages);
bool PDFFilterAddPage(int page, const int32_t* page_rect, KlImage* image, const int32_t* image_rect);
// False when there was no holder or the file could not be finished.
bool PDFFilterEnd(int complete);
