/*
 * Reads an effect description from JSON into the settings of a particle effect. The init method
 * looks up the sprites, copies the optional entries that are present and has getDomain convert
 * each domain entry, a pair of type name and parameters. Keys that are missing leave their setting
 * at its current value. At the end the emitters are rebuilt, since they take their values from the
 * settings only at that moment.
 */
#include <fx/ParticleEffectImp.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Image.h>
#include <lang/Exception.h>
#include <util/JSON.h>

namespace fx {

namespace {

// Keys that init looks for in the file. Each one must also be in Settings::domains(), because init
// writes through the pointer that domain(key) returns.
const char* const DOMAIN_KEYS[] = {
    "emitterAmount",
    "spriteFrameRate",
    "emissionRate",
    "emissionMaxParticles",
    "emissionStartTime",
    "emissionStopTime",
    "emissionLifeTime",
    "emissionPosition",
    "emissionVelocity",
    "emissionRotation",
    "emissionRotationSpeed",
    "emissionVelocityFactor",
    "emissionGravity",
    "emissionWind",
    "particleLifeTime",
    "particleStartPosition",
    "particleStartVelocity",
    "particleStartSize",
    "particleEndSize",
    "particleStartAlpha",
    "particleEndAlpha",
    "particleStartColor",
    "particleEndColor",
    "particleSpriteRotation",
    "particleSpriteStartRotationSpeed",
    "particleSpriteEndRotationSpeed",
    "particleGravity",
    "particleWind",
};

// A word that is not recognised means LOOP, so a misspelt entry gives no error.
ParticleEffect::AnimType toAnimType(const std::string& word) {
    if (word == "LIFE")
        return ParticleEffect::AnimType::LIFE;
    if (word == "RANDOM")
        return ParticleEffect::AnimType::RANDOM;
    return ParticleEffect::AnimType::LOOP;
}

// An unrecognised word means NONE: at the limit no particle is replaced.
ParticleEffect::KillType toKillType(const std::string& word) {
    if (word == "OLDEST")
        return ParticleEffect::KillType::OLDEST;
    if (word == "RANDOM")
        return ParticleEffect::KillType::RANDOM;
    return ParticleEffect::KillType::NONE;
}

} // namespace

// Builds a domain from its type name and parameters, and throws for an unknown type or too few
// numbers.
math::Domain getDomain(const std::string& typeName, const util::JSON& parameters) {
    using Type = math::Domain::DomainType;
    math::Domain d;
    const Type type = math::Domain::toDomainType(typeName);
    if (type == Type::NONE || type == Type::INVALID_TYPE)
        throw lang::Exception(lang::Format("Invalid domain type (domain was {0})", typeName));
    // A constant is written as a bare number such as 2.5, not as an array, so it has to be handled
    // before getArray.
    if (type == Type::CONSTANT) {
        d.setConstant(parameters.getFloat());
        return d;
    }
    const util::JSON::Elements& elements = parameters.getArray();
    const int count = math::Domain::getParameterCount(type);
    // Only a shortage is an error; elements beyond the needed count are ignored.
    if (elements.size() < static_cast<std::size_t>(count))
        throw lang::Exception(lang::Format("Domain {0} needs {1} parameters, the entry has {2}", typeName,
                                           count, elements.size()));
    // Nine values are the most a type uses here: three points of three coordinates, as for a
    // rectangle or triangle.
    float v[9] = {};
    for (int i = 0; i < count; ++i)
        v[i] = elements[static_cast<std::size_t>(i)].getFloat();
    // Both helpers take the index of the first coordinate, not of the point. For a cylinder, p3(0)
    // takes values 0 to 2, p3(3) takes 3 to 5, and the two single numbers follow at 6 and 7.
    const auto p2 = [&v](int i) { return math::float2(v[i], v[i + 1]); };
    const auto p3 = [&v](int i) { return math::float3(v[i], v[i + 1], v[i + 2]); };
    switch (type) {
    case Type::RANGE:
        d.setRange(v[0], v[1]);
        break;
    case Type::POINT:
        d.setPoint(p3(0));
        break;
    case Type::SPHERE:
        d.setSphere(p3(0), v[3], v[4]);
        break;
    case Type::LINE:
        d.setLine(p3(0), p3(3));
        break;
    case Type::BOX:
        d.setBox(p3(0), p3(3));
        break;
    case Type::CYLINDER:
        d.setCylinder(p3(0), p3(3), v[6], v[7]);
        break;
    case Type::DISK:
        d.setDisk(p3(0), p3(3), v[6], v[7]);
        break;
    case Type::RECTANGLE:
        d.setRectangle(p3(0), p3(3), p3(6));
        break;
    case Type::TRIANGLE:
        d.setTriangle(p3(0), p3(3), p3(6));
        break;
    case Type::POINT_2D:
        d.setPoint2D(p2(0));
        break;
    case Type::CIRCLE_2D:
        d.setCircle2D(p2(0), v[2], v[3]);
        break;
    case Type::LINE_2D:
        // Points in the plane take two values each, so the second one starts at index 2 rather
        // than 3.
        d.setLine2D(p2(0), p2(2));
        break;
    case Type::BOX_2D:
        d.setBox2D(p2(0), p2(2));
        break;
    case Type::RECTANGLE_2D:
        d.setRectangle2D(p2(0), p2(2), p2(4));
        break;
    case Type::TRIANGLE_2D:
        d.setTriangle2D(p2(0), p2(2), p2(4));
        break;
    default:
        break;
    }
    return d;
}

// A description of another type changes no setting, but the emitters are still rebuilt. The lookup
// may be null, and then every sprite is skipped.
void ParticleEffectImp::init(ParticleSettings& settings, const util::JSON& effect, SpriteLookup* lookup) {
    if (effect.getString("type") == "ParticleEffect") {
        for (const util::JSON& name : effect.getArray("sprites")) {
            const std::string& spriteName = name.getString();
            game::Sprite* sprite = lookup ? lookup->getSprite(spriteName) : nullptr;
            // Skipped names leave no gap, so frame numbers count the sprites that were found, not
            // the names in the file.
            if (!sprite)
                continue;
            game::SpriteSheet* sheet = sprite->getSheet();
            gr::Image* image = sheet ? sheet->getImage() : nullptr;
            // Each sprite found replaces the texture, so the last one decides which image is bound
            // for drawing.
            texture = image ? image->getTexture() : nullptr;
            sprites.push_back(sprite);
        }
        if (effect.has("spriteAnimation"))
            settings.textureAnimation.set(toAnimType(effect.getString("spriteAnimation")));
        if (effect.has("shaderName"))
            settings.shaderName.set(effect.getString("shaderName"));
        if (effect.has("emissionLimitKill"))
            settings.emissionLimitKill.set(toKillType(effect.getString("emissionLimitKill")));
        if (effect.has("isRadial"))
            settings.isRadial.set(effect.getBool("isRadial"));
        for (const char* key : DOMAIN_KEYS) {
            if (!effect.has(key))
                continue;
            const util::JSON::Elements& entry = effect.getArray(key);
            // An entry needs the type name first and the parameters second; further elements are
            // not looked at.
            if (entry.size() < 2)
                throw lang::Exception(
                    lang::Format("Domain entry \"{0}\" needs a type name and parameters", key));
            settings.domain(key)->set(getDomain(entry[0].getString(), entry[1]));
        }
    }
    // This must come last: reset draws each emitter's amounts, times and positions from the
    // settings filled in above.
    reset(settings);
}

} // namespace fx
