/*
 * Carries size, orientation and update requests to the graphics context and the controller, then
 * tells the running App what changed. A new orientation goes through setResolution(), so the
 * context is reset and the App hears of the resolution before it hears of the orientation. Context
 * and App may each be absent, and their part is then skipped.
 */
#include <framework/App.h>
#include <framework/AppController.h>
#include <framework/ShellOSInterface.h>
#include <gr/Context.h>

namespace framework {

ShellOSInterface::ShellOSInterface(AppController& controller, int argc, char* argv[])
    : OSInterface(argc, argv), m_controller(controller) {}

void ShellOSInterface::setResolution(int width, int height) {
    if (gr::Context* context = m_controller.context()) {
        const auto [contextWidth, contextHeight] =
            AppController::contextSize(width, height, static_cast<OrientationType>(context->orientation()));
        context->reset(contextWidth, contextHeight);
    }
    if (App* app = App::get()) {
        app->resolutionChanged();
    }
}

void ShellOSInterface::setOrientation(OrientationType orientation) {
    m_orientation = orientation;
    if (gr::Context* context = m_controller.context()) {
        // An orientation the context already has ends here, with no reset and no call to the App.
        if (context->orientation() == orientation) {
            return;
        }
        // The window keeps its size whichever way the picture is turned.
        const int width = context->width();
        const int height = context->height();
        context->setOrientation(static_cast<gr::Context::OrientationType>(orientation));
        setResolution(width, height);
    }
    if (App* app = App::get()) {
        app->orientationChanged();
    }
}

void ShellOSInterface::startUpdate() {
    m_updateStopped = false;
    if (m_controller.active()) {
        m_controller.startUpdate();
    }
}

void ShellOSInterface::stopUpdate() {
    m_updateStopped = true;
    m_controller.stopUpdate();
}

} // namespace framework
