#include "core/StateDocumentCheck.h"

#include "core/LevelNumber.h"
#include "core/StateDocumentBounds.h"

#include <algorithm>
#include <string>

namespace {

using statebounds::INT32_HIGH;
using statebounds::MAX_SECONDS_AHEAD;
using util::JSON;
using util::Schema;

/// A count of seconds from `base` to a time ahead: not negative, at most MAX_SECONDS_AHEAD, and the time
/// within 32 bits.
Schema secondsAhead(std::int32_t base) {
    return Schema::integer(0, std::min(MAX_SECONDS_AHEAD, INT32_HIGH - base));
}

/// The race events of a race ("raceIncidents"): the seconds to the next one and the one open now.
Schema raceEvents(std::int32_t now) {
    // An end already past means the race event is over; it lies no earlier than the clock's start, so that
    // the time left to it stays within 32 bits however long the application runs.
    const Schema secondsToEnd = Schema::integer(std::max(-MAX_SECONDS_AHEAD, -std::int64_t{now}),
                                                std::min(MAX_SECONDS_AHEAD, INT32_HIGH - now));
    const Schema current = Schema::object({
        Schema::required("secondsToEnd", secondsToEnd),
        Schema::required("kart", Schema::string()),
        Schema::required("incidentType", Schema::string()),
        Schema::required("points", Schema::integer(0, statebounds::MAX_POINTS)),
        Schema::required("resolution", Schema::string()),
        Schema::required("incidentId", Schema::string()),
    });
    return Schema::object({
        Schema::optional("secondsToNextIncident", secondsAhead(now)),
        Schema::optional("currentIncident", current),
    });
}

/// The upcoming race: no race when it is absent or null.
Schema upcomingRace(std::int32_t now) {
    return Schema::object({
        Schema::required("raceId", Schema::integer(0, statebounds::MAX_ID)),
        Schema::optional("track", Schema::string()),
        Schema::required("secondsToRaceEnd", secondsAhead(now)),
        // A kart that is not a string is shown as its JSON text, as the vote bar always did.
        Schema::optional("selectedKarts", Schema::array(Schema::any())),
        Schema::optional("raceIncidents", raceEvents(now).orNull()),
    });
}

/// The last race's result: none yet when it is absent or null.
Schema previousRaceResult() {
    return Schema::object({
        Schema::required("raceId", Schema::integer(0, statebounds::MAX_ID)),
        Schema::optional("track", Schema::string()),
        Schema::required("previousLevel",
                         Schema::integer(statebounds::MIN_WHOLE_LEVEL, statebounds::MAX_WHOLE_LEVEL)),
        Schema::required("previousScore", Schema::integer(statebounds::MIN_SCORE, statebounds::MAX_SCORE)),
        Schema::required("ranking", rankingSchema()),
    });
}

/// The cause that refuses a ranking whose points and bonuses add up beyond statebounds::MAX_POINTS; empty
/// for one that adds up within it. Its rows have passed their own schema.
std::string rankingTotalProblem(const JSON& ranking) {
    std::int64_t total = 0;
    // Each addend is at most MAX_POINTS and the total is kept at most MAX_POINTS: no sum leaves 64 bits.
    const auto adds = [&total](const JSON& object, const char* key) {
        total += util::readInteger(object, key, 0, statebounds::MAX_POINTS);
        return total <= statebounds::MAX_POINTS;
    };
    for (const JSON& row : ranking.getArray()) {
        if (!adds(row, "points")) {
            return "has points that add up out of range";
        }
        if (!row.has("incidentBonuses") || row.get("incidentBonuses").isNull()) {
            continue;
        }
        for (const JSON& bonus : row.get("incidentBonuses").getArray()) {
            if (!adds(bonus, "bonus")) {
                return "has points and bonuses that add up out of range";
            }
        }
    }
    return {};
}

} // namespace

Schema stateDocumentSchema(std::int32_t now, std::int32_t wallNow) {
    return Schema::object({
        Schema::required("secondsToRelease", secondsAhead(wallNow)),
        Schema::required("score", Schema::integer(statebounds::MIN_SCORE, statebounds::MAX_SCORE)),
        Schema::required("level", Schema::real(levels::MIN_LEVEL, levels::MAX_LEVEL)),
        Schema::optional("myRaceCount", Schema::integer(0, statebounds::MAX_COUNT)),
        Schema::optional("voucherCode", Schema::string()),
        Schema::optional("upcomingRace", upcomingRace(now).orNull()),
        Schema::optional("previousRaceResult", previousRaceResult().orNull()),
    });
}

Schema raceEventReplySchema(std::int32_t now) {
    const Schema race = Schema::object({Schema::optional("raceIncidents", raceEvents(now).orNull())});
    return Schema::object({Schema::optional("upcomingRace", race.orNull())}).orNull();
}

const Schema& claimReplySchema() {
    static const Schema schema = Schema::object({
        Schema::optional("incidentId", Schema::string()),
        Schema::optional("qrCode", Schema::string()),
        Schema::optional("glimmetType", Schema::string()),
    });
    return schema;
}

const Schema& kartIdentifiedSchema() {
    static const Schema schema = Schema::object({
        Schema::required("glimmetType", Schema::string()),
        Schema::required("qrCode", Schema::string()),
    });
    return schema;
}

const Schema& kartRefusedSchema() {
    static const Schema schema = Schema::object({Schema::optional("qrCode", Schema::string())});
    return schema;
}

const Schema& rankingSchema() {
    static const Schema schema = [] {
        const Schema bonus = Schema::object({
            Schema::required("incidentType", Schema::string()),
            Schema::required("bonus", Schema::integer(0, statebounds::MAX_POINTS)),
        });
        const Schema row = Schema::object({
            Schema::required("kart", Schema::string()),
            Schema::required("pos", Schema::integer(0, statebounds::MAX_COUNT)),
            Schema::required("points", Schema::integer(0, statebounds::MAX_POINTS)),
            Schema::required("selected", Schema::boolean()),
            Schema::optional("incidentBonuses", Schema::array(bonus)),
        });
        return Schema::array(row).where(rankingTotalProblem);
    }();
    return schema;
}
