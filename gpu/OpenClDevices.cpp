#include "OpenClBackEnd.h"

#include "OpenClCall.h"

#include <string>

namespace tarnwick {

namespace {

// The "no platform" answer of the ICD loader (cl_khr_icd).
constexpr cl_int PlatformNotFound = -1001;

std::string PlatformText(cl_platform_id platform, cl_platform_info what) {
    std::size_t bytes = 0;
    CheckOpenCl(clGetPlatformInfo(platform, what, 0, nullptr, &bytes), "clGetPlatformInfo");
    std::string text(bytes, '\0');
    CheckOpenCl(clGetPlatformInfo(platform, what, bytes, text.data(), nullptr), "clGetPlatformInfo");
    return text.substr(0, text.find('\0'));
}

std::string DeviceText(cl_device_id device, cl_device_info what) {
    std::size_t bytes = 0;
    CheckOpenCl(clGetDeviceInfo(device, what, 0, nullptr, &bytes), "clGetDeviceInfo");
    std::string text(bytes, '\0');
    CheckOpenCl(clGetDeviceInfo(device, what, bytes, text.data(), nullptr), "clGetDeviceInfo");
    return text.substr(0, text.find('\0'));
}

template <class T> T DeviceValue(cl_device_id device, cl_device_info what) {
    T value{};
    CheckOpenCl(clGetDeviceInfo(device, what, sizeof(T), &value, nullptr), "clGetDeviceInfo");
    return value;
}

std::string TypeName(cl_device_type type) {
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
        if (found == CL_DEVICE_NOT_FOUND || deviceCount == 0) {
            continue;
        }
        CheckOpenCl(found, "clGetDeviceIDs");
        std::vector<cl_device_id> ids(deviceCount);
        CheckOpenCl(clGetDeviceIDs(platforms[p], CL_DEVICE_TYPE_ALL, deviceCount, ids.data(), nullptr),
                    "clGetDeviceIDs");
        const std::string platformName = PlatformText(platforms[p], CL_PLATFORM_NAME);
        for (cl_uint d = 0; d < deviceCount; ++d) {
            const cl_device_id id = ids[d];
            devices.push_back({.Kind = AcceleratorKind::OpenCl,
                               .Platform = platformName,
                               .Name = DeviceText(id, CL_DEVICE_NAME),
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
