#pragma once

#include <ads/Ad.h>
#include <lang/Ptr.h>

namespace ads {

/// What the banners and interstitials of the mediation package share: the ids given at construction and
/// the requests, shows and targeting text that go to the package's wrapper.
class MediatedAd : public Ad {
public:
    ~MediatedAd() override;

    void show() override;
    void request() override;
    void setTargetingParams(const std::map<std::string, std::string>& params) override;
    std::string publisherId() const override;
    std::string zoneId() const override;
    std::string position() const override;

    class Impl;

protected:
    /// Takes over `impl`, which the derived ad makes for its own wrapper.
    explicit MediatedAd(Impl* impl);

    Impl& impl() const { return *m_impl; }

private:
    lang::Ptr<Impl> m_impl;
};

} // namespace ads
