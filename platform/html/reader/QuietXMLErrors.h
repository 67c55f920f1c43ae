#pragma once

#include <libxml/xmlerror.h>

namespace tarnivo {

// While it lives, libxml2 reports nothing on this thread. The parse options that silence a parser
// don't reach what its encoders and input buffers report ("encoding error", "encoder error"): those go
// to the thread's generic and structured handlers, which write to standard error. A damaged page is
// no news for the log; the reader's answer says what became of it.
class QuietXMLErrors {
  public:
    QuietXMLErrors();
    ~QuietXMLErrors();
    QuietXMLErrors(const QuietXMLErrors&) = delete;
    QuietXMLErrors& operator=(const QuietXMLErrors&) = delete;

  private:
    xmlGenericErrorFunc generic;
    void* genericContext;
    xmlStructuredErrorFunc structured;
    void* structuredContext;
};

} // namespace tarnivo
