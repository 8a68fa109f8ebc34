// The recorder module's 16 entry points, by name and by ordinals 1 to 16 as the
// protection module's: each hands the call to the recorder, which forwards it
// to the module named in Recorder.txt and records it.
#include "runtime/ats_host_interface.h"
#include "recording/recorder.hpp"

#define ATS_DEFINE_EXPORT(ordinal, Name, Result, Parameters, Arguments) \
    ATS_EXPORT Result ATS_CALL Name Parameters { return recording::Recorder::Instance().Name Arguments; }
extern "C" {
ATS_HOST_INTERFACE(ATS_DEFINE_EXPORT)
}
