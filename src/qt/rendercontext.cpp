#include "qt/rendercontext.h"

#include <QCoreApplication>
#include <QHash>
#include <cmath>

namespace quv::qt {

namespace {

struct FontKey {
    QString family;
    int pixels = 0;
    bool bold = false;
    bool operator==(const FontKey& o) const { return pixels == o.pixels && bold == o.bold && family == o.family; }
};

size_t qHash(const FontKey& k, size_t seed = 0) noexcept { return qHashMulti(seed, k.family, k.pixels, k.bold); }

}  // namespace

RenderContext::RenderContext(double zoom, const QPalette& palette, QStyle* style, IconCache& icons, ViewState& views)
    : zoom_(zoom), palette_(palette), style_(style), icons_(icons), views_(views)
{
}

int RenderContext::px(double twips) const noexcept { return static_cast<int>(std::lround(twips * scale())); }

QRect RenderContext::pxRect(double left, double top, double width, double height) const noexcept
{
    const int l = px(left);
    const int t = px(top);
    return QRect(l, t, px(left + width) - l, px(top + height) - t);
}

int RenderContext::scaled(double pixels) const noexcept
{
    return std::max(1, static_cast<int>(std::lround(pixels * zoom_)));
}

QColor rgbColor(form::Color c)
{
    const auto v = static_cast<uint32_t>(c);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

QColor RenderContext::color(form::Color c) const
{
    if (!form::isSystemColor(c)) return rgbColor(c);
    const QPalette& p = palette_;
    switch (static_cast<uint32_t>(c) & 0xFF) {
    case 0x00: return p.color(QPalette::Button);           // scroll bars
    case 0x01: return p.color(QPalette::Dark);             // desktop
    case 0x02: return p.color(QPalette::Highlight);        // active caption
    case 0x03: return p.color(QPalette::Mid);              // inactive caption
    case 0x04: return p.color(QPalette::Window);           // menu
    case 0x05: return p.color(QPalette::Base);             // window background
    case 0x06: return p.color(QPalette::Shadow);           // window frame
    case 0x07: return p.color(QPalette::WindowText);       // menu text
    case 0x08: return p.color(QPalette::Text);             // window text
    case 0x09: return p.color(QPalette::HighlightedText);  // caption text
    case 0x0A: return p.color(QPalette::Window);           // active border
    case 0x0B: return p.color(QPalette::Window);           // inactive border
    case 0x0C: return p.color(QPalette::Dark);             // application workspace
    case 0x0D: return p.color(QPalette::Highlight);
    case 0x0E: return p.color(QPalette::HighlightedText);
    case 0x0F: return p.color(QPalette::Button);           // button face
    case 0x10: return p.color(QPalette::Dark);             // button shadow
    case 0x11: return p.color(QPalette::Disabled, QPalette::Text);  // grey text
    case 0x12: return p.color(QPalette::ButtonText);
    case 0x13: return p.color(QPalette::Disabled, QPalette::WindowText);  // inactive caption text
    case 0x14: return p.color(QPalette::Light);            // 3D highlight
    case 0x15: return p.color(QPalette::Shadow);           // 3D dark shadow
    case 0x16: return p.color(QPalette::Midlight);         // 3D light
    case 0x17: return p.color(QPalette::ToolTipText);      // info text
    case 0x18: return p.color(QPalette::ToolTipBase);      // info background
    default: return p.color(QPalette::Window);
    }
}

QFont RenderContext::font(const QString& family, double pointSize, bool bold) const
{
    // Points at the 96 pixels per inch the twips are laid out in, then zoomed: 8.25 pt is 11 px.
    const int pixels = std::max(1, static_cast<int>(std::lround(pointSize * 96.0 / 72.0 * zoom_)));
    // The few fonts of the views, made once each (painting runs on the user-interface thread),
    // and dropped with the application, before the font database they were made from.
    static QHash<FontKey, QFont> made;
    static const bool dropped = [] {
        qAddPostRoutine([] { made.clear(); });
        return true;
    }();
    (void)dropped;
    const FontKey key{family, pixels, bold};
    const auto it = made.constFind(key);
    if (it != made.constEnd()) return *it;
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    if (made.size() >= 256) made.clear();
    made.insert(key, f);
    return f;
}

void installFontSubstitutes()
{
    static const bool done = [] {
        // Liberation Sans has Arial's metrics, so captions break and fit as they were designed.
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
        return true;
    }();
    (void)done;
}

}  // namespace quv::qt
