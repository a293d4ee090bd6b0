// The server's XML grid pages: the navigation file (xml/tend_std.xml) with
// its categories, groups and pages, and each page file
// (xml/tend_std_<name>.xml) listing securities of the simulated market.
#pragma once
#include <string>

class SimMarket;

// The navigation file's text (UTF-8).
std::string SimXmlNavigation();
// The text of a served name ("xml/tend_std.xml" or "xml/tend_std_<name>.xml");
// empty for any other name.
std::string SimXmlServedFile(const SimMarket& market, const std::string& name);
