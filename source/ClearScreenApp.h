#pragma once

#include <framework/App.h>

/// The application object the program runs until the real one exists: it draws every frame cleared to
/// opaque white.
class ClearScreenApp : public framework::App {
public:
    explicit ClearScreenApp(framework::OSInterface* os) : App(os) {}

    void update(float dt, gr::Context* context, int flags) override;
};
