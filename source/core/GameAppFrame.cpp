// One frame of the application: the logic passes of the scene around the screens and the event flush, and
// the draw pass.

#include "core/GameApp.h"

#include <cloud/KavrelDeviceIdentity.h>
#include <cloud/ads/Manager.h>
#include <ecs/App.h>
#include <ecs/Host.h>
#include <ecs/System.h>
#include <ecs/Transform.h>
#include <gr/Context.h>
#include <gr/RenderState2D.h>

namespace {

/// The colour every drawn frame starts from: opaque white.
constexpr std::uint32_t CLEAR_COLOUR = 0xFFFFFFFF;

template <class Argument>
void callEverySystem(const lang::event::Event<void(Argument)>& pass, Argument argument) {
    for (const auto& [type, system] : ecs::host::getSystems()) {
        system->call(pass, argument);
    }
}

} // namespace

const std::string GameApp::ADS_PLACEMENT = "MainMenuPopup";

void GameApp::update(float dt, gr::Context* context, int flags) {
    if (m_frameDrawn) {
        openSound(); // what the first frame did not need comes after it
    }
    createAdsManagerWhenAvailable(context);
    if (flags & FLAG_UPDATE) {
        updateApp(dt, context);
    }
    if (m_framesToSkip > 0) {
        --m_framesToSkip;
    } else if ((flags & FLAG_DRAW) && context) {
        drawApp(context);
        m_frameDrawn = true;
    }
}

void GameApp::createAdsManagerWhenAvailable(const gr::Context* context) {
    if (m_adsManager || !m_identity || !m_identity->isServiceAvailable("ads")) {
        return;
    }
    const int width = context ? context->width() : 0;
    const int height = context ? context->height() : 0;
    m_adsManager = std::make_unique<nimbl::ads::Manager>(m_identity.get(), width, height);
    m_adsManager->addPlacement(ADS_PLACEMENT, this);
}

void GameApp::updateApp(float dt, gr::Context*) {
    callEverySystem(ecs::System::UPDATE_INPUT, dt);
    callEverySystem(ecs::System::UPDATE_LOGIC, dt);
    // The main screen and its vote and race bars ask for the state in their updates.
    m_stateManager->update(dt);
    ecs::App::flushEvents(dt, "flushEcsEvents");
    callEverySystem(ecs::System::UPDATE_PRE_RENDER, dt);
    // Screen requests that waited for their pause go out, whether or not a screen asks for the state.
    sendDueScreenRequests();
}

void GameApp::drawApp(gr::Context* context) {
    if (ecs::Entity* root = ecs::host::getEntityRoot()) {
        ecs::Transform::updateWorldTransforms(root);
    }
    {
        gr::Context::RenderScene scene(context);
        context->clear(CLEAR_COLOUR, true, true, true);
    }
    context->setRenderState2D(gr::RenderState2D());
    callEverySystem(ecs::System::UPDATE_RENDER, context);
    context->present();
}

void GameApp::skipFrames(int count) {
    m_framesToSkip += count;
}
