#pragma once

#include <atomic>
#include <cstdint>
#include <lang/Event.h>
#include <lang/Mutex.h>
#include <lang/Object.h>
#include <map>
#include <memory>
#include <string>

namespace net {
struct HttpResponse;
}

namespace nimbl {
class FormData;
}

namespace nimbl::ads {

class Config;

/// The ad of one placement: it asks the cloud ads service for an ad, keeps the reply's members as named
/// properties, reports its fetch state through STATE_CHANGED and sends the tracking requests for impressions
/// and clicks.
///
/// ```
/// lang::Ptr<nimbl::ads::Ad> ad = new nimbl::ads::Ad("MainMenuPopup", config);
/// auto link = lang::event::listen(ad->STATE_CHANGED, [&](const std::string&, nimbl::ads::Ad::State state) {
///     if (state == nimbl::ads::Ad::LOADED) use(ad->properties());
/// });
/// dispatcher.enqueue([ad] { ad->fetch(0, 0); });
/// ```
///
/// The reply's numbers are checked as it arrives, each a whole number (a JSON number or its decimal text) in
/// its range: "width" and "height" in [0, MAX_SIZE_POINTS], "priority" in the int range,
/// "nextAvailableSeconds", "adDisplaySeconds" and "adDisplayIntervalSeconds" from the int range's lowest to
/// MAX_SECONDS (0 or less: no refetch, no display period, no pause), "adDisplayTimes" from the lowest to
/// MAX_DISPLAY_TIMES (0: no limit; less: no display). A reply with one out of bounds is refused whole: the
/// fetch fails ("<placement> failed: "width" is out of range") and keeps no property.
///
/// fetch() and the tracking calls block for the exchange and run on a worker thread; the readers may be
/// called from any thread. STATE_CHANGED is posted, so its subscribers run on the main thread. Failures are
/// logged under the tag "Ads/Ad" and never thrown.
class Ad : public lang::Object {
public:
    enum State : int {
        IDLE = 0,    ///< never fetched
        LOADING = 1, ///< a fetch is in flight
        LOADED = 2,  ///< the last reply was a JSON object with a "type" member
        FAILED = 3,  ///< the last fetch failed, or its reply had no "type"
    };

    /// The largest "width" or "height" of a reply, in points.
    static constexpr std::int64_t MAX_SIZE_POINTS = 16384;
    /// The longest time a reply may name, in seconds: a year.
    static constexpr std::int64_t MAX_SECONDS = 365 * 24 * 3600;
    /// The most displays a reply may allow ("adDisplayTimes"; 0 for no limit).
    static constexpr std::int64_t MAX_DISPLAY_TIMES = 1000000;

    /// Posted with the placement and the new state on every change; each ad has its own.
    const lang::event::Event<void(const std::string& placement, State state)> STATE_CHANGED;

    /// The ad of `placement`; `config` must outlive it.
    Ad(const std::string& placement, const Config& config);
    ~Ad() override;

    Ad(const Ad&) = delete;
    Ad& operator=(const Ad&) = delete;

    State state() const;

    /// A copy of the last reply's members: a string member as its text, any other as its compact JSON text.
    /// Empty while a fetch runs.
    std::map<std::string, std::string> properties() const;

    /// The property `key`, or an empty text.
    std::string property(const std::string& key) const;

    const std::string& placement() const { return m_placement; }

    /// The flag that ends the ad's exchanges early (the manager's dispatcher sets it when it ends): once it
    /// is set, fetch() and the tracking calls send nothing and log no failure. Null (the default) for none.
    /// Set before the first exchange.
    void setCancelFlag(std::shared_ptr<const std::atomic<bool>> flag);

    /// Posts the form of the common fields, "ctx" (the placement) and, when both are above 0, "vw" and "vh"
    /// to the "ad" path of the "ads" service, and stores the reply. Does nothing while another fetch runs.
    void fetch(int width, int height);

    /// The properties of the ad reply `text`, a JSON object: each member under its own key, a string as its
    /// text and any other value but null (an absent member) as its compact JSON text, once the reply is
    /// checked against its schema: the numbers named in the class comment inside their bounds. What fetch()
    /// does with a reply body.
    /// @throws util::JSON::JSONException for text that is not a JSON object; util::BadMember (one of them)
    ///         naming the first number that is not a whole number inside its bounds.
    static std::map<std::string, std::string> readReply(const std::string& text);

    /// An impression of an image or web ad ("track/image"); an empty id sends the "adId" property.
    void sendImpressionImage(const std::string& id);
    /// A click on an image or web ad ("track/link"); an empty id sends the "linkId" property.
    void sendClickImage(const std::string& id);
    /// The end of a video ad after `percent` of it played ("track/video", with "adId").
    void sendImpressionVideo(int percent);
    /// A click on a video ad after `percent` of it played ("track/link", with "linkId").
    void sendClickVideo(int percent);

private:
    void sendTrackingEvent(const std::string& path, const std::string& key, const std::string& value,
                           int percent);
    net::HttpResponse post(const std::string& path, const FormData& form) const;
    bool cancelled() const;
    void changeState(State state);
    void fail(const std::exception& e);

    std::string m_placement;
    State m_state = IDLE;
    std::map<std::string, std::string> m_properties;
    mutable lang::Mutex m_mutex;
    const Config* m_config;
    std::shared_ptr<const std::atomic<bool>> m_cancel;
};

} // namespace nimbl::ads
