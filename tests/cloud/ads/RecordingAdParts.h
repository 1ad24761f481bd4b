/*
 * Turns callbacks into plain strings, so a test can compare their exact order with one expected
 * list. The test owns the journal and hands it to the recorders by reference, which lets several
 * of them share one sequence. The renderer can also call back into the code under test from inside
 * onRenderableReady.
 */
#pragma once

// A renderer and a view listener that write down every call they get, in one journal.

#include <cloud/ads/Renderer.h>
#include <cloud/ads/View.h>
#include <cloud/ads/ViewListener.h>
#include <functional>
#include <string>
#include <vector>

namespace adstest {

class RecordingRenderer : public nimbl::ads::Renderer {
public:
    // The reference is kept, so the journal must outlive the renderer.
    explicit RecordingRenderer(std::vector<std::string>& journal) : m_journal(journal) {}

    bool onRenderableReady(const std::string& placement, const nimbl::ads::Renderable& renderable) override {
        m_journal.push_back("onRenderableReady " + placement);
        contentTypes.push_back(renderable.contentType);
        contents.push_back(renderable.content);
        // The hook runs after the ready call has been recorded, so whatever it triggers comes
        // later in the journal.
        if (duringReady)
            duringReady();
        return accept;
    }
    void onShow(const std::string& placement) override { m_journal.push_back("onShow " + placement); }
    void onHide(const std::string& placement) override { m_journal.push_back("onHide " + placement); }

    bool accept = true;
    /// Runs inside onRenderableReady, as the application's own reaction.
    std::function<void()> duringReady;
    // Filled together with contents: the same index belongs to the same ready call.
    std::vector<std::string> contentTypes;
    std::vector<std::string> contents;

private:
    std::vector<std::string>& m_journal;
};

class RecordingViewListener : public nimbl::ads::ViewListener {
public:
    explicit RecordingViewListener(std::vector<std::string>& journal) : m_journal(journal) {}

    void stateChanged(nimbl::ads::View*, nimbl::ads::AdState state) override {
        // Indexed by the numeric value of AdState, so the names must follow the order of the enum,
        // and a state added to it needs an entry here.
        static const char* const names[] = {"HIDDEN", "SHOWN", "EXPANDING", "READY"};
        m_journal.push_back(std::string("state ") + names[static_cast<int>(state)]);
    }
    void sizeChanged(nimbl::ads::View*, int width, int height) override {
        m_journal.push_back("size " + std::to_string(width) + " " + std::to_string(height));
    }
    void linkClicked(nimbl::ads::View*, const std::string& id) override { m_journal.push_back("link " + id); }
    void linkClickedVideo(nimbl::ads::View*, int percent) override {
        m_journal.push_back("video link " + std::to_string(percent));
    }
    void adDisplayed(nimbl::ads::View*, const std::string& id) override {
        m_journal.push_back("displayed " + id);
    }
    void videoAdDisplayed(nimbl::ads::View*, int percent) override {
        m_journal.push_back("video displayed " + std::to_string(percent));
    }
    void openUrlRequested(nimbl::ads::View*, const std::string& url, bool embeddable) override {
        m_journal.push_back("open " + url + (embeddable ? " embeddable" : ""));
    }

private:
    std::vector<std::string>& m_journal;
};

} // namespace adstest
