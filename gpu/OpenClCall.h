#pragma once

#include <CL/cl.h>
#include <string_view>

namespace tarnwick {

// The OpenCL name of an error code, such as "CL_OUT_OF_RESOURCES".
std::string_view OpenClErrorName(cl_int code);

// Throws a ComputeException naming the call and the error when code is not CL_SUCCESS.
void CheckOpenCl(cl_int code, std::string_view call);

} // namespace tarnwick
