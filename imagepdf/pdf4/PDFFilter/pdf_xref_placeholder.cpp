// Stand-in for the document readers' cross-reference table until the readers exist: a
// fetch gives the null object. The writer never binds a table, so it never gets here.
#include "pdf4/pdf_object.h"

PDFObject* PDFXRef::Fetch(int32_t, int32_t, PDFObject* to) { return to->InitNull(); }
