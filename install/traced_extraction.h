#pragma once
// The extraction's notifications with /TRACE: each goes to the run's callback, and the trace
// gets the payload check with its times, a line per file (path, size, time, result), the
// engine's error with its code, and the extraction's totals.
#include "install/extraction_callback.h"
#include "payload/notification.h"

class InstallationTrace;
class PayloadCheck;

class TracedExtraction {
public:
    TracedExtraction(ExtractionCallback& callback, InstallationTrace& trace, PayloadCheck& payload)
        : m_callback(callback), m_trace(trace), m_payload(payload)
    {
    }

    payload::notification::result operator()(payload::notification n);

private:
    ExtractionCallback& m_callback;
    InstallationTrace& m_trace;
    PayloadCheck& m_payload;
    double m_fileBegun = 0;
    double m_extracting = 0;
    unsigned m_files = 0;
};
