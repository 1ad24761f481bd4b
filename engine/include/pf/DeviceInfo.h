#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>

namespace pf {

/// Facts about the device and its operating system, as the cloud client reports them and the layout
/// system scales by them.
///
/// On the desktop the operating system is the distribution that /etc/os-release (else /usr/lib/os-release)
/// describes, the model and the manufacturer come from the firmware's tables under /sys, and nothing that
/// identifies one machine (serial numbers, machine id) is read. Every call reads the system afresh.
///
/// ```
/// pf::DeviceInfo info;
/// info.getOSName();    // "Debian GNU/Linux"
/// info.getOSVersion(); // "12"
/// info.getPPI();       // 160, or 320 on a screen of scale 2
/// ```
class DeviceInfo : public lang::Object {
public:
    DeviceInfo();
    ~DeviceInfo() override;

    /// The operating system's name: the "NAME" of os-release, "Linux" when it names none.
    std::string getOSName() const;

    /// The operating system's version: the "VERSION_ID" of os-release, else the kernel's release (rolling
    /// distributions have no version of their own).
    std::string getOSVersion() const;

    /// The hardware model: the device tree's "model" (boards), else the firmware's product name (PCs);
    /// empty when the system tells neither.
    std::string getModel() const;

    /// The device maker's name from the firmware's tables; empty when the system does not tell it.
    std::string getManufacturer() const;

    /// The screen density: 160 times the main screen's scale (see setScreenScale), truncated toward zero;
    /// 160 while no scale is known.
    int getPPI() const;

    /// Sets the main screen's scale, the pixels per point of the program's window, which the desktop shell
    /// knows and reports. A scale that gives no density between 1 and INT_MAX (0, a negative number, NaN or
    /// infinity for instance) makes the scale unknown again. Any thread.
    static void setScreenScale(float scale);

private:
    class DeviceInfoImpl;
    lang::Ptr<DeviceInfoImpl> m_impl;
};

} // namespace pf
