#pragma once

#include <ads/Ad.h>
#include <ads/ExpandableListener.h>
#include <lang/Ptr.h>

namespace ads {

/// A banner that can expand: once shown, it hides itself with a fade (0.3 s) unless it expanded within
/// 20 seconds of its refresh.
class Expandable : public Ad {
public:
    /// An expandable banner for the zone `zoneId` of `publisherId`, not yet requested or shown.
    Expandable(const std::string& publisherId, const std::string& zoneId, const std::string& position);
    /// Takes the banner off the screen at once, telling nobody.
    ~Expandable() override;

    void show() override;
    void request() override;
    void setTargetingParams(const std::map<std::string, std::string>& params) override;
    std::string publisherId() const override;
    std::string zoneId() const override;
    std::string position() const override;

    /// Fades the banner out unless it is expanded; the listeners hear it hidden.
    void hide();
    /// Adds `listener` (once, however often it is added); null is refused with an ERROR.
    void addListener(ExpandableListener* listener);

    class Impl;

private:
    lang::Ptr<Impl> m_impl;
};

} // namespace ads
