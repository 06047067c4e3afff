#pragma once

namespace platform {

// Points standard error at /dev/null, so that nothing a library prints on it
// reaches the caller, who reads only the exit status and standard output.
void silenceStandardError();

}  // namespace platform
