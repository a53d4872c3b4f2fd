// The configuration of one node element, the robot groups and the NewRobot handler.
#include <string>

#include "control/displaycontext.h"
#include "diagnosis/quvcircuit.h"
#include "elements/quvdiagnode.h"
#include "graph/circuitlayout.h"
#include "graph/nodetypes.h"
#include "platform/inifile.h"
#include "platform/registry.h"
#include "support/basic.h"
#include "support/text.h"

namespace quv::graph {

namespace {

// Stands for the installation directory in the configured icon directory.
constexpr std::string_view kInstallDirToken = "DOVPATH";

int32_t colorOf(const std::string& number) { return QuvCircuit::GetColor(CLng(Val(number))); }

}  // namespace

bool CircuitLayout::SetNodeConfig(int16_t NodeNr)
{
    QuvCircuit& c = ctx_.circuit();
    c.sErrColorView = c.GetConfData("Global", "ErrColor");
    c.sOkColorView = c.GetConfData("Global", "OkColor");
    c.sNRColorView = c.GetConfData("Global", "NRColor");
    c.sRobColorView = c.GetConfData("Global", "RobGroupColor");

    elements::QuvDiagNode& e = node(NodeNr);
    e.setiErrColor(colorOf(c.sErrColorView));
    e.iOKColor = colorOf(c.sOkColorView);
    e.iNRColor = colorOf(c.sNRColorView);
    e.iRobColor = colorOf(c.sRobColorView);
    e.sIconPath = toUpperAscii(c.GetConfData("Global", "IconPath"));
    // The registry is read only for a path that names the installation directory.
    if (e.sIconPath.find(kInstallDirToken) != std::string::npos) e.sIconPath = ReplaceAll(e.sIconPath, kInstallDirToken, GetInstallDir());

    const std::string type = nodeTypeName(typeCode(c.cNodes.Item(NodeNr)));
    const std::string icon = c.GetConfData("Node", "Icon", type);
    e.sIconS = e.sIconPath + "\\" + icon + "SM.ICO";
    e.sIconB = e.sIconPath + "\\" + icon + "BG.ICO";
    e.setSLABEL1(c.GetConfData("Node", "label1", type));
    e.setSLABEL2(c.GetConfData("Node", "label2", type));
    e.SNOTE = c.GetConfData("Node", "note", type);
    e.SVIS = c.GetConfData("Node", "VISSTATE", type);
    return false;
}

void CircuitLayout::robotGroups(int16_t n)
{
    QuvCircuit& c = ctx_.circuit();
    // Nodes of one group share its name: the file is read once per group, not once per node.
    int16_t readFor = 0;
    std::string name;
    const platform::IniReadBatch batch;
    for (int16_t i = 1; i <= n; ++i) {
        // A GPB node begins the next robot group, except as node 2 (it belongs to node 1's).
        if (typeCode(c.cNodes.Item(i)) == kTypeGpb && i != 2) c.iRobNr = CInt(c.iRobNr + 1.0);
        if (i == 1 || c.iRobNr != readFor) {
            readFor = c.iRobNr;
            if (!ReadIniString(c.sIniFile(), "ROBONAME", std::to_string(c.iRobNr), name)) name.clear();
        }
        node(i).strRobot = name;
    }
}

void CircuitLayout::NewRobot(std::string& strRobo)
{
    control::DisplayForm& f = ctx_.form;
    if (f.lblRobot.Caption() != strRobo) {
        f.lblRobot.setCaption(strRobo);
        for (elements::QuvDiagNode& e : f.QuvDiagNode) {
            if (e.index() == 0) continue;
            const form::Color frame = e.strRobot == strRobo ? e.iRobColor : e.iOKColor;
            // Negated: RefreshNode takes a negative colour as a frame colour.
            e.RefreshNode(-frame);
        }
    }
    f.lblStateRobot.setCaption(strRobo);
    const int16_t marked = ctx_.circuit().iMarkedNode;
    // A leading blank stands where a minus sign would be.
    const std::string nr = "Nr.:" + std::string(marked < 0 ? "" : " ") + std::to_string(marked);
    f.LblNodeNr.setCaption(nr);
    f.lblStateNodeNr.setCaption(nr);
}

}  // namespace quv::graph
