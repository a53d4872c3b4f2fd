#include "config/configview.h"

#include <unordered_map>
#include <vector>

#include "control/displaycontext.h"
#include "control/pollswitch.h"
#include "control/viewtype.h"
#include "diagnosis/quvcircuit.h"
#include "platform/inifile.h"
#include "support/basic.h"
#include "support/language.h"
#include "support/text.h"

namespace quv::config {

namespace {

constexpr int16_t kEnter = 13;

// The entries whose text is a colour number and whose image is its swatch.
bool isColourValue(const std::string& key)
{
    return key == "OkVal" || key == "NrVal" || key == "ErrVal" || key == "RobGrVal";
}

}  // namespace

ConfigView::ConfigView(control::DisplayContext& ctx) : ctx_(ctx), saver_(ctx)
{
    control::DisplayForm& f = ctx_.form;
    f.trvConfQuv.keyDown.connect([this](int16_t& KeyCode, int16_t) { keyDown(KeyCode); });
    f.trvConfQuv.beforeLabelEdit.connect([this](int16_t&) { beforeLabelEdit(); });
    f.trvConfQuv.afterLabelEdit.connect([this](std::string& NewString, int16_t&) { afterLabelEdit(NewString); });
    f.grdGlobal.gotFocus.connect([this] { gridFocus_ = 0; });
    f.grdNode.gotFocus.connect([this] { gridFocus_ = 1; });
    f.txtDesc.gotFocus.connect([this] {
        // The description is read-only: the focus goes on to the global grid. A focus handler
        // has no caller to report to, so a grid that cannot take the focus (hidden, as in
        // this view) leaves it on the text box.
        try {
            ctx_.form.setFocus(ctx_.form.grdGlobal);
        } catch (const Failure&) {
        }
    });
    f.grdGlobal.enterCell.connect([this] { enterGlobalCell(); });
}

int16_t ConfigView::swatchOf(const std::string& text)
{
    try {
        const int16_t n = CInt(Val(text));
        return (n >= 0 && n <= 15) ? static_cast<int16_t>(n + 1) : int16_t{0};
    } catch (const Failure&) {
        return 0;  // a number beyond 16 bits has no swatch either
    }
}

void ConfigView::ShowConf(const std::string& SelectGrid)
{
    control::DisplayForm& f = ctx_.form;
    const std::string select = toUpperAscii(SelectGrid);
    if (select == "CHANGETAB") {
        f.setFocus(gridFocus_ == 0 ? static_cast<form::Element&>(f.grdNode) : f.grdGlobal);
        return;
    }
    if (select != "NOTHING") return;

    f.Line1.setVisible(false);
    f.Picture3.setVisible(false);
    ctx_.setiViewType(control::kViewBusy);
    f.txtEditBox.setVisible(false);
    f.trvConfQuv.setVisible(true);
    f.trvConfQuv.setTop(800);
    f.trvConfQuv.setHeight(4300);
    f.trvConfQuv.setWidth(3000);
    f.Picture2.setGeometry(0, 0, 7800, 5400);
    f.txtDesc.setTop(300);
    f.txtDesc.setLeft(150);
    f.txtDesc.setHeight(2500);
    f.txtDesc.setWidth(3800);
    f.frmConfView.setGeometry(4000, 0, 3800, 5400);
    f.lblShow.setCaption(GetDBString("QuvDiagViewConf"));
    f.lblGridGlobal.setCaption(GetDBString("QuvDiagGlobalSettings"));
    for (form::Element* e : {static_cast<form::Element*>(&f.lblGridGlobal), static_cast<form::Element*>(&f.grdGlobal),
                             static_cast<form::Element*>(&f.lblGridNode), static_cast<form::Element*>(&f.lblNodeL1),
                             static_cast<form::Element*>(&f.grdNode), static_cast<form::Element*>(&f.frmDescript)})
        e->setVisible(false);
    f.txtDesc.setText(GetDBString("QuvDiagView"));
    f.txtDesc.setText(f.txtDesc.Text() + "\r\n" + GetDBString("QuvDiagViewConf"));
    f.grdGlobal.setTabStop(false);
    f.grdNode.setTabStop(false);
    ctx_.setiViewType(control::kViewConfig);

    // Polling pauses while the tree is built. Whatever fails in between, polling is back before
    // the failure goes on: a display must not stop updating unnoticed.
    {
        control::PollPause pause(ctx_.polling);
        SetConfTree();
        ctx_.raiseConfView();
        f.setFocus(f.trvConfQuv);
        // A tree that kept the focus while it was rebuilt does not receive it again, so nothing
        // would select an entry for the keys to move from: the first one is selected, as
        // receiving the focus does.
        form::Tree& t = f.trvConfQuv;
        if (t.SelectedItem() == 0 && t.Count() > 0 && f.focused() == &t) t.setSelectedItem(1);
    }
    f.picRobot.setLeft(100);
    f.picRobot.setTop(3000);
}

void ConfigView::SetConfTree()
{
    control::DisplayForm& f = ctx_.form;
    QuvCircuit& c = ctx_.circuit();
    for (form::Shape& led : f.shpErrLed)
        if (led.index() != 0) led.setVisible(false);

    form::Tree& t = f.trvConfQuv;
    const TreeState before = treeState();
    t.Clear();
    saver_.noteShownTexts();
    t.EnsureVisible(t.Add({}, "Root", GetDBString("QuvDiagValue")));
    t.EnsureVisible(t.Add("Root", "Global", "Global"));
    t.Add("Global", "IconPath", GetDBString("QuvDiagIconPath"));
    // Texts whole: what the operator sees is what a save writes back.
    const std::string iconPath = c.GetConfDataWhole("Global", "IconPath");
    t.Add("IconPath", iconPath, iconPath);
    t.Add("Global", "Color", GetDBString("QuvDiagColor"));
    const auto colour = [&](const char* key, const char* textKey, const char* valueKey, const char* dataType) {
        t.Add("Color", key, GetDBString(textKey));
        const std::string value = c.GetConfData("Global", dataType);
        t.Add(key, valueKey, value, swatchOf(value));
    };
    colour("ErrColor", "QuvDiagErrColor", "ErrVal", "ERRColor");
    colour("NRColor", "QuvDiagNRColor", "NrVal", "NRColor");
    colour("OkColor", "QuvDiagOkColor", "OkVal", "OKColor");
    colour("RobGroupColor", "QuvDiagRobGroupColor", "RobGrVal", "RobGroupColor");
    t.Add("Root", "NodeTypes", GetDBString("QuvNodeTypes"));

    // The ICON values first: the model's records must not change while the tree is built.
    std::vector<std::string> types;
    for (const auto& record : c.cNodeIniData) types.push_back(record.value[0]);
    for (const auto& T : types) SetConfNodeType(T);

    t.Add("Root", "Robots", "Robots");
    for (int16_t i = 1; i <= kMaxRobots; ++i) {
        std::string name;
        std::string whole;
        if (!ReadIniString(c.sIniFile(), "RoboName", std::to_string(i), name, whole)) break;
        t.Add("Robots", "R_" + std::to_string(i), whole);
    }
    // What the operator sees now; a save writes only what differs from it (configsaver.h).
    saver_.noteShownTexts();
    restore(before);
}

ConfigView::TreeState ConfigView::treeState() const
{
    const form::Tree& t = ctx_.form.trvConfQuv;
    TreeState s;
    s.expanded.reserve(static_cast<std::size_t>(t.Count()));
    for (int32_t i = 1; i <= t.Count(); ++i) s.expanded.emplace_back(t.entry(i).Key, t.entry(i).Expanded);
    if (t.SelectedItem() != 0) s.selected = t.entry(t.SelectedItem()).Key;
    return s;
}

void ConfigView::restore(const TreeState& s)
{
    // Entries are found by key (as the tree compares keys, without regard to letter case); an
    // entry the tree did not have before keeps the state it was built with.
    form::Tree& t = ctx_.form.trvConfQuv;
    if (s.expanded.empty()) return;
    // A tree built from the same configuration has its entries in the same places; only where
    // the node types changed is an entry looked for by its key.
    std::unordered_map<std::string, bool> byKey;
    for (int32_t i = 1; i <= t.Count(); ++i) {
        const std::string& key = t.entry(i).Key;
        const auto at = static_cast<std::size_t>(i - 1);
        if (at < s.expanded.size() && equalsIgnoreCase(s.expanded[at].first, key)) {
            t.setExpanded(i, s.expanded[at].second);
            continue;
        }
        if (byKey.empty())
            for (const auto& [k, expanded] : s.expanded) byKey.emplace(toUpperAscii(k), expanded);
        if (const auto was = byKey.find(toUpperAscii(key)); was != byKey.end()) t.setExpanded(i, was->second);
    }
    if (const int32_t selected = t.find(s.selected); selected != 0) t.setSelectedItem(selected);
}

void ConfigView::SetConfNodeType(const std::string& T)
{
    form::Tree& t = ctx_.form.trvConfQuv;
    const QuvCircuit& c = ctx_.circuit();
    t.Add("NodeTypes", T, T);
    // An empty key names no entry: the entries below T would land at the top of the tree.
    if (T.empty()) (void)t.indexOf(T);
    struct Field {
        const char* prefix;
        const char* textKey;
        const char* dataType;
    };
    static constexpr Field kFields[] = {
        {"ICON_", "QuvDiagIcon", "ICON"},          {"LABEL1_", "QuvDiagLabel|1", "LABEL1"},
        {"LABEL2_", "QuvDiagLabel|2", "LABEL2"},   {"NOTE_", "QuvDiagComment", "NOTE"},
        {"HIDE_", "QuvDiagHidden", "Hide"},
    };
    for (const Field& field : kFields) {
        const std::string key = field.prefix + T;
        t.Add(T, key, GetDBString(field.textKey));
        t.Add(key, key + "_VAL", c.GetConfDataWhole("NODE", field.dataType, T));
    }
}

void ConfigView::keyDown(int16_t& KeyCode)
{
    if (KeyCode != kEnter) return;
    form::Tree& t = ctx_.form.trvConfQuv;
    const int32_t s = t.SelectedItem();
    if (s != 0 && t.childCount(s) == 0) t.StartLabelEdit();
}

void ConfigView::beforeLabelEdit()
{
    const form::Tree& t = ctx_.form.trvConfQuv;
    if (t.SelectedItem() != 0) editMemory_ = t.entry(t.SelectedItem()).Text;
}

void ConfigView::afterLabelEdit(std::string& NewString)
{
    form::Tree& t = ctx_.form.trvConfQuv;
    const int32_t s = t.SelectedItem();
    if (s == 0) return;
    // Categories keep their text; values take any text, an empty one included.
    if (t.childCount(s) > 0) NewString = editMemory_;
    if (isColourValue(t.entry(s).Key)) t.setImage(s, swatchOf(NewString));
}

void ConfigView::enterGlobalCell()
{
    form::Grid& g = ctx_.form.grdGlobal;
    g.setBackColorSel(g.CellForeColor() == kGreyText ? kSelOverGrey : kSelDefault);
}

void ConfigView::ChangeNode(int16_t iChange)
{
    try {
        form::Tree& t = ctx_.form.trvConfQuv;
        ctx_.form.setFocus(t);
        const int32_t s = t.SelectedItem();
        if (s == 0) return;
        if (iChange == 1) walkUp(s);
        else if (iChange == -1) walkDown(s);
    } catch (const Failure&) {
        // Moving the selection is a convenience for the host: it never fails.
    }
}

void ConfigView::walkUp(int32_t s)
{
    form::Tree& t = ctx_.form.trvConfQuv;
    if (const int32_t p = t.previousSibling(s); p != 0) {
        t.setSelectedItem(p);
        // One level down only: the last child of an expanded previous sibling.
        if (t.entry(p).Expanded) {
            if (const int32_t first = t.firstChild(p); first != 0) {
                t.setSelectedItem(first);
                t.setSelectedItem(t.lastSibling(first));
            }
        }
    } else if (const int32_t parent = t.parentOf(s); parent != 0) {
        t.setSelectedItem(parent);
    }
}

void ConfigView::walkDown(int32_t s)
{
    form::Tree& t = ctx_.form.trvConfQuv;
    if (t.childCount(s) > 0 && t.entry(s).Expanded) {
        t.setSelectedItem(t.firstChild(s));
        return;
    }
    for (int32_t e = s; e != 0; e = t.parentOf(e)) {
        if (const int32_t next = t.nextSibling(e); next != 0) {
            t.setSelectedItem(next);
            return;
        }
    }
}

bool ConfigView::EditNode()
{
    form::Tree& t = ctx_.form.trvConfQuv;
    ctx_.form.setFocus(t);
    int16_t enter = kEnter;
    keyDown(enter);
    return false;
}

}  // namespace quv::config
