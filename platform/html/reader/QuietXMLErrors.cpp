/*
 * Swaps the current thread's libxml2 error handlers for ones that do nothing, and puts the earlier
 * ones back on destruction.
 */
#include "platform/html/reader/QuietXMLErrors.h"

#include <libxml/globals.h>

namespace tarnivo {

namespace {

void ignoreGeneric(void*, const char*, ...) {}

// The error's pointer type differs between libxml2 versions.
template <typename Error>
void ignoreStructured(void*, Error) {}

} // namespace

QuietXMLErrors::QuietXMLErrors()
    : generic(xmlGenericError), genericContext(xmlGenericErrorContext), structured(xmlStructuredError),
      structuredContext(xmlStructuredErrorContext)
{
    xmlSetGenericErrorFunc(nullptr, ignoreGeneric);
    xmlSetStructuredErrorFunc(nullptr, ignoreStructured);
}

// Nested guards restore correctly only when they end in reverse order, on the thread that made
// them.
QuietXMLErrors::~QuietXMLErrors()
{
    xmlSetGenericErrorFunc(genericContext, generic);
    xmlSetStructuredErrorFunc(structuredContext, structured);
}

} // namespace tarnivo
