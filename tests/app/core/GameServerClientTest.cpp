#include "GameServerFixture.h"

#include <core/GameServerClient.h>
#include <core/GameServerRequest.h>
#include <gtest/gtest.h>
#include <lang/Event.h>
#include <lang/OutsideWork.h>
#include <lang/System.h>
#include <net/HttpResponse.h>

namespace apptest {
namespace {

class GameServerClientTest : public GameServerFixture {
protected:
    void TearDown() override {
        lang::System::startClock();
        GameServerFixture::TearDown();
    }
};

TEST_F(GameServerClientTest, AFrameTimedRunGetsAFailureAfterThePauseInItsOwnTime) {
    static const lang::event::Event<void(net::HttpResponse)> ANSWERED;
    static const lang::event::Event<void()> FAILED;
    bool failed = false;
    const lang::Ptr<lang::event::Link> link = lang::event::listen(FAILED, [&failed] { failed = true; });
    lang::System::stopClock();
    GameServerClient client; // nothing listens on the settings' port 1
    client.start(GameServerRequest::get("/getstate/device", "device"), ANSWERED, FAILED);
    // The worker counts until it has posted, so the frame that follows the wait always holds the failure.
    ASSERT_TRUE(lang::OutsideWork::waitUntilIdle(30000));
    EXPECT_EQ(client.running(), 0);
    lang::event::process(0.6f);
    EXPECT_FALSE(failed) << "the pause runs in the frames' time";
    lang::event::process(0.6f);
    EXPECT_TRUE(failed);
}

} // namespace
} // namespace apptest
