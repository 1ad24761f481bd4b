/*
 * Drives one web page and carries calls between its script and native code. Each finished load
 * injects helper functions that turn a script call into the navigation of a short-lived iframe to
 * a js-call: or wv-call: URL. shouldStartLoad catches those URLs, passes the first kind to the
 * listener, answers the second with show or hide, and lets neither load. Native code reaches the
 * page through evaluateScript. The stored rectangle is the frame last sent to the page, so moving
 * and resizing change a part of it and send it whole.
 */
#include "pf/KVWebViewController.h"

#include "pf/UrlScheme.h"

#include <io/BundleFileSystem.h>
#include <io/BundleInputStream.h>
#include <io/DirectoryRoots.h>
#include <io/IOException.h>
#include <lang/Log.h>
#include <lang/UTFConverter.h>
#include <pf/Launcher.h>
#include <pf/WebViewListener.h>
#include <utility>

namespace pf {

namespace {

// Both prefixes must match the src text written by the two scripts below, or shouldStartLoad would
// take a bridge call for an ordinary navigation.
const std::string JS_CALL_PREFIX = "js-call:";
const std::string WV_CALL_PREFIX = "wv-call:";

const char* const LUA_INTERFACE =
    "function callNativeFunction(message) {  var iframe = document.createElement('IFRAME');  "
    "iframe.setAttribute('src', 'js-call:' + message);  document.documentElement.appendChild(iframe);  "
    "iframe.parentNode.removeChild(iframe);  iframe = null;};";

const char* const NATIVE_INTERFACE =
    "function callWebViewFunction(functionName) {  var iframe = document.createElement('IFRAME');  "
    "iframe.setAttribute('src', 'wv-call:' + functionName);  document.documentElement.appendChild(iframe);  "
    "iframe.parentNode.removeChild(iframe);  iframe = null;};";

// A text shorter than the prefix is no match, because compare then sees fewer characters than the
// prefix has.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Gives 0 to 15 for a hex digit of either case, such as 11 for 'b' or 'B', and -1 for other
// characters; callers must test for the negative value before combining digits.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Steps through the bytes one code point at a time until the end or the first failure; empty text
// passes.
bool isUtf8Text(const std::string& text) {
    const lang::UTFConverter utf8(lang::UTFConverter::UTF8);
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        int consumed = 0;
        int codepoint = 0;
        // A decode that consumes nothing counts as a failure too, since the loop would otherwise
        // never advance.
        if (!utf8.decode(p, end, &consumed, &codepoint) || consumed <= 0) {
            return false;
        }
        p += consumed;
    }
    return true;
}

} // namespace

const char* const KVWebViewController::NAMESPACE = "Kavrel.Platform.WebView";

// The page must not be null, as it is used at once. Alpha 0 keeps the view hidden until show(),
// and the delegate is set last, when the members and the page's initial state are in place.
KVWebViewController::KVWebViewController(std::shared_ptr<WebPage> page, const WebPage::Rect& viewRect,
                                         bool transparentBackground)
    : m_webView(std::move(page)), m_viewRect(viewRect),
      m_createWithTransparentBackground(transparentBackground) {
    m_webView->setFrame(m_viewRect, "", 0);
    m_webView->setAlpha(0, "", 0);
    if (m_createWithTransparentBackground) {
        m_webView->setTransparentBackground(true);
    }
    m_webView->setDelegate(this);
}

// The page is shared and may outlive this controller, so its pointer back to the controller has to
// be cleared here.
KVWebViewController::~KVWebViewController() {
    m_webView->stopLoading();
    m_webView->setDelegate(nullptr);
}

// Neither pointer is owned. A non-null listener needs a non-null view, because the calls to the
// listener dereference the view without testing it.
void KVWebViewController::setListener(WebViewListener* listener, WebView* view) {
    m_webViewObserver = listener;
    m_view = view;
}

void KVWebViewController::loadUrl(const std::string& url) {
    if (isParsableUrl(url)) {
        m_webView->loadRequest(url);
    }
}

void KVWebViewController::loadLocalUrl(const std::string& directory, const std::string& name,
                                       const std::string& extension) {
    if (directory.empty() || name.empty() || extension.empty()) {
        return;
    }
    // The parts "web", "index" and "html" give "web/index.html".
    const std::string path = directory + "/" + name + "." + extension;
    if (!io::BundleFileSystem::isFile(path)) {
        return;
    }
    std::string html;
    try {
        io::BundleInputStream in(path);
        html = io::toString(in);
    } catch (const io::IOException&) {
        return;
    }
    // The bytes are passed on as text, so a file that is not valid UTF-8 is dropped and the
    // current page stays.
    if (!isUtf8Text(html)) {
        return;
    }
    std::string base = io::detail::bundlePath();
    if (base.empty() || base.front() != '/') {
        base = "/" + base;
    }
    m_webView->loadHtml(html, "file://" + base + path);
}

void KVWebViewController::reload() {
    m_webView->reload();
}

void KVWebViewController::relocateWithPoint(float x, float y) {
    m_viewRect.x = x;
    m_viewRect.y = y;
    m_webView->setFrame(m_viewRect, "", 0);
}

void KVWebViewController::resize(float width, float height) {
    m_viewRect.width = width;
    m_viewRect.height = height;
    m_webView->setFrame(m_viewRect, "", 0);
}

void KVWebViewController::resizeWithFrame(const WebPage::Rect& frame, float seconds) {
    m_viewRect = frame;
    if (seconds > 0) {
        m_webView->setFrame(m_viewRect, "resize", seconds);
    } else {
        m_webView->setFrame(m_viewRect, "", 0);
    }
}

std::string KVWebViewController::executeJavaScript(const std::string& code) {
    return m_webView->evaluateScript(code);
}

// The code becomes the body of a page function started by a zero timeout, so this call returns
// before it runs, and variables it declares with var stay local to that function.
void KVWebViewController::asyncExecuteJavaScript(const std::string& code) {
    m_webView->evaluateScript("function webViewAsyncExecute() {" + code +
                              "}; setTimeout(webViewAsyncExecute, 0);");
}

// The page is told as soon as the fade is requested, not when it ends. Calling this on a view
// already shown repeats the notice.
void KVWebViewController::show() {
    m_webView->bringToFront();
    m_webView->setAlpha(1, "show", SHOW_FADE_SECONDS);
    onVisibilityChanged(true);
}

void KVWebViewController::hide() {
    m_webView->setAlpha(0, "", 0);
    onVisibilityChanged(false);
}

void KVWebViewController::setOnScreen(bool onScreen) {
    m_webView->setOnScreen(onScreen);
}

// The page's handler is optional: the script looks for a function of that name and calls it with
// true or false from the timer.
void KVWebViewController::onVisibilityChanged(bool visible) {
    asyncExecuteJavaScript(
        std::string("if (typeof Kavrel.Platform.WebView.onVisibilityChanged === 'function') "
                    "{Kavrel.Platform.WebView.onVisibilityChanged(") +
        (visible ? "true" : "false") + ");}");
}

std::string KVWebViewController::assembleInjectionCode(const std::string& ns,
                                                       const std::vector<std::string>& functions,
                                                       int version) {
    std::string code;
    // Each prefix starts at the beginning of the name, so parents are created before their
    // children. For "Kavrel.Platform.WebView" the dots at 6 and 15 give "Kavrel", then
    // "Kavrel.Platform", then the whole name, where the missing dot ends the loop.
    for (size_t start = 0;;) {
        const size_t dot = ns.find('.', start);
        const std::string prefix = ns.substr(0, dot);
        code += "if (typeof(" + prefix + ") == 'undefined') { " + prefix + " = {}; };\n";
        if (dot == std::string::npos) {
            break;
        }
        start = dot + 1;
    }
    code += ns + ".version = " + std::to_string(version) + ";\n";
    // Each generated function sends its own full name through callWebViewFunction, so that helper
    // must exist in the page by the time one is called.
    for (const std::string& function : functions) {
        code +=
            ns + "." + function + " = function() { callWebViewFunction('" + ns + "." + function + "');};\n";
    }
    return code;
}

// Works on a local buffer and writes the result only on success, so the caller's string is
// untouched on failure. A plus sign is kept as it is.
bool KVWebViewController::decodePercentEscapes(const std::string& text, std::string* decoded) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        // Both digits must lie inside the text: in "%4" the size is 2 and i + 2 is 2, so it is
        // refused, while "%41" passes and gives 4 * 16 + 1 = 65, the letter A.
        if (i + 2 >= text.size()) {
            return false;
        }
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) {
            return false;
        }
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // The check has to wait for the decoded bytes, because one character may be spread over
    // several escapes.
    if (!isUtf8Text(bytes)) {
        return false;
    }
    *decoded = std::move(bytes);
    return true;
}

bool KVWebViewController::isParsableUrl(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos || !detail::isUrlScheme(std::string_view(text).substr(0, colon))) {
        return false;
    }
    // The unsigned conversion makes bytes from 0x80 up compare as large values, so the range test
    // refuses them along with blanks and control characters.
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c >= 0x7f ||
            std::string("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string::npos) {
            return false;
        }
        if (c == '%' && (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0)) {
            return false;
        }
    }
    return true;
}

// Returns whether the page may go on with the navigation. The bridge prefixes are tested before
// the link rules, so a bridge URL is never offered to the listener as a link, and it is refused
// even when there is no listener.
bool KVWebViewController::shouldStartLoad(const std::string& url, WebPage::NavigationType type) {
    if (startsWith(url, JS_CALL_PREFIX)) {
        if (m_webViewObserver) {
            std::string message;
            if (decodePercentEscapes(url.substr(JS_CALL_PREFIX.size()), &message)) {
                m_webViewObserver->onWebViewCallFromJavaScript(message, *m_view);
            } else {
                lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                               "Dropped a call from the page whose escapes are not UTF-8 text");
            }
        }
        return false;
    }
    if (startsWith(url, WV_CALL_PREFIX)) {
        // The name is compared as it arrives, without decoding, unlike a js-call message.
        dispatchCallFromJavaScript(url.substr(WV_CALL_PREFIX.size()));
        return false;
    }
    // Without a listener, or for an action other than the two below, the link loads in the page.
    if (type == WebPage::NAVIGATION_LINK_CLICKED && m_webViewObserver) {
        const int action = m_webViewObserver->onWebViewLinkClicked(url, *m_view);
        if (action == WebViewListener::LINK_REFUSE) {
            return false;
        }
        if (action == WebViewListener::LINK_OPEN_SYSTEM) {
            // The launcher applies its own rules and may refuse the URL; the page stays where it
            // is either way.
            Launcher().openURL(url);
            return false;
        }
    }
    return true;
}

// A new document has none of the earlier script objects, so the bridge is injected after each
// load, and before the listener is told so that it can already use it.
void KVWebViewController::didFinishLoad() {
    injectJSToLuaInterface();
    injectJSToNativeInterface();
    if (m_webViewObserver) {
        m_webViewObserver->onWebViewPageLoaded(true, pageTitle(), *m_view);
    }
}

void KVWebViewController::didFailLoad(int errorCode) {
    if (!m_webViewObserver) {
        return;
    }
    // A cancelled load is reported as a success with the current title; other errors report
    // failure and an empty title.
    if (errorCode == WebPage::ERROR_CANCELLED) {
        m_webViewObserver->onWebViewPageLoaded(true, pageTitle(), *m_view);
    } else {
        m_webViewObserver->onWebViewPageLoaded(false, "", *m_view);
    }
}

void KVWebViewController::injectJSToLuaInterface() {
    m_webView->evaluateScript(LUA_INTERFACE);
}

// The helper and the namespace go out as one script, helper first. The names listed here must
// match those in dispatchCallFromJavaScript.
void KVWebViewController::injectJSToNativeInterface() {
    m_webView->evaluateScript(NATIVE_INTERFACE + assembleInjectionCode(NAMESPACE, {"show", "hide"}, VERSION));
}

// Only the two exact full names do something; any other name is ignored.
void KVWebViewController::dispatchCallFromJavaScript(const std::string& functionName) {
    const std::string ns = NAMESPACE;
    if (functionName == ns + ".show") {
        show();
    } else if (functionName == ns + ".hide") {
        hide();
    }
}

std::string KVWebViewController::pageTitle() {
    return m_webView->evaluateScript("document.title");
}

} // namespace pf
