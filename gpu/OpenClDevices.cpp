/*
 * Lists the OpenCL devices by walking the platforms and, within each, its devices, and copies the
 * properties of each into a DeviceInfo. Having no platform, or a platform without devices, is an
 * ordinary result; other failed queries throw and no partial list is returned. The recorded
 * indices are what opening a device later uses to find it again.
 */
#include "OpenClBackEnd.h"

#include "OpenClCall.h"

#include <string>
#include <string_view>

namespace tarnwick {

namespace {

// The "no platform" answer of the ICD loader (cl_khr_icd).
constexpr cl_int PlatformNotFound = -1001;

// A text property of a platform or device, through the matching clGet...Info call.
template <class Handle, class Property>
std::string InfoText(cl_int (*query)(Handle, Property, std::size_t, void*, std::size_t*), Handle handle,
                     Property what, std::string_view call) {
    // The first call asks for the size, which includes the terminating zero: "abc" reports 4
    // bytes, and the cut at the end brings it back to 3 characters.
    std::size_t bytes = 0;
    CheckOpenCl(query(handle, what, 0, nullptr, &bytes), call);
    std::string text(bytes, '\0');
    CheckOpenCl(query(handle, what, bytes, text.data(), nullptr), call);
    return text.substr(0, text.find('\0'));
}

// T must have the type OpenCL documents for the property; if it is too small for the answer, the
// query fails and this throws.
template <class T> T DeviceValue(cl_device_id device, cl_device_info what) {
    T value{};
    CheckOpenCl(clGetDeviceInfo(device, what, sizeof(T), &value, nullptr), "clGetDeviceInfo");
    return value;
}

std::string TypeName(cl_device_type type) {
    // The type is a set of bits, so each is tested with a mask: a default GPU reports 1 | 4 = 5,
    // which equals neither flag.
    if ((type & CL_DEVICE_TYPE_GPU) != 0) {
        return "GPU";
    }
    if ((type & CL_DEVICE_TYPE_CPU) != 0) {
        return "CPU";
    }
    return "Accelerator";
}

} // namespace

std::vector<DeviceInfo> ListOpenClDevices() {
    cl_uint platformCount = 0;
    const cl_int status = clGetPlatformIDs(0, nullptr, &platformCount);
    // Must come before CheckOpenCl, which would turn a machine without OpenCL into an error.
    if (status == PlatformNotFound || platformCount == 0) {
        return {};
    }
    CheckOpenCl(status, "clGetPlatformIDs");
    std::vector<cl_platform_id> platforms(platformCount);
    CheckOpenCl(clGetPlatformIDs(platformCount, platforms.data(), nullptr), "clGetPlatformIDs");

    std::vector<DeviceInfo> devices;
    for (cl_uint p = 0; p < platformCount; ++p) {
        cl_uint deviceCount = 0;
        const cl_int found = clGetDeviceIDs(platforms[p], CL_DEVICE_TYPE_ALL, 0, nullptr, &deviceCount);
        // A skipped platform still uses up its number: if platform 0 is empty and platform 1 has
        // two devices, they are listed as (1, 0) and (1, 1), matching the loader's order.
        if (found == CL_DEVICE_NOT_FOUND || deviceCount == 0) {
            continue;
        }
        CheckOpenCl(found, "clGetDeviceIDs");
        std::vector<cl_device_id> ids(deviceCount);
        CheckOpenCl(clGetDeviceIDs(platforms[p], CL_DEVICE_TYPE_ALL, deviceCount, ids.data(), nullptr),
                    "clGetDeviceIDs");
        const std::string platformName =
            InfoText(clGetPlatformInfo, platforms[p], cl_platform_info{CL_PLATFORM_NAME}, "clGetPlatformInfo");
        for (cl_uint d = 0; d < deviceCount; ++d) {
            const cl_device_id id = ids[d];
            devices.push_back({.Kind = AcceleratorKind::OpenCl,
                               .Platform = platformName,
                               .Name = InfoText(clGetDeviceInfo, id, cl_device_info{CL_DEVICE_NAME}, "clGetDeviceInfo"),
                               .Type = TypeName(DeviceValue<cl_device_type>(id, CL_DEVICE_TYPE)),
                               .MemoryBytes = DeviceValue<cl_ulong>(id, CL_DEVICE_GLOBAL_MEM_SIZE),
                               .MaxAllocationBytes = DeviceValue<cl_ulong>(id, CL_DEVICE_MAX_MEM_ALLOC_SIZE),
                               .Fp64 = DeviceValue<cl_device_fp_config>(id, CL_DEVICE_DOUBLE_FP_CONFIG) != 0,
                               .MaxGroupSize = DeviceValue<std::size_t>(id, CL_DEVICE_MAX_WORK_GROUP_SIZE),
                               .LocalMemoryBytes = DeviceValue<cl_ulong>(id, CL_DEVICE_LOCAL_MEM_SIZE),
                               .PlatformIndex = static_cast<int>(p),
                               .DeviceIndex = static_cast<int>(d)});
        }
    }
    return devices;
}

} // namespace tarnwick
