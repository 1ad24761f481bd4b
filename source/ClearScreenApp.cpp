/*
 * Clears each drawn frame to white, ending the scene's scope before the frame is presented.
 */
#include <ClearScreenApp.h>
#include <gr/Context.h>

void ClearScreenApp::update(float, gr::Context* context, int flags) {
    if (!context || !(flags & FLAG_DRAW)) {
        return;
    }
    {
        gr::Context::RenderScene scene(context);
        context->clear(0xFFFFFFFF, true, true, true);
    }
    context->present();
}
