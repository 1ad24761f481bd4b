#pragma once

#include <functional>
#include <lang/Object.h>
#include <map>
#include <string>

namespace nimbl::ads {

class ViewListener;

/// One kind of presentation of an ad: it loads the ad's content from the reply properties, shows and hides
/// it on request and reports to its nimbl::ads::ViewListener. Main thread only.
class View : public lang::Object {
public:
    using Properties = std::map<std::string, std::string>;
    using CanHandle = std::function<bool(const Properties&)>;

    /// A view reporting to `listener` (not owned), which takes the ads that `canHandle` accepts.
    View(ViewListener* listener, CanHandle canHandle);
    ~View() override;

    View(const View&) = delete;
    View& operator=(const View&) = delete;

    /// Starts loading the ad described by `properties`; the view later reports READY.
    virtual void load(const Properties& properties) = 0;

    /// Shows the loaded ad; false when it cannot (not ready, already visible, display limit reached).
    virtual bool show() = 0;

    /// Hides the ad; true when the view is (now) hidden.
    virtual bool hide() = 0;

    virtual bool isVisible() = 0;

    /// Prepares the view for the next ad.
    virtual void reset() = 0;

    virtual bool isLoading() = 0;

    /// Whether this view's kind can present an ad of these properties.
    bool canHandle(const Properties& properties) const { return m_canHandleFn && m_canHandleFn(properties); }

protected:
    ViewListener* listener() const { return m_listener; }

private:
    ViewListener* m_listener;
    CanHandle m_canHandleFn;
};

} // namespace nimbl::ads
