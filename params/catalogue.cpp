/*
 * Holds the built-in English texts in a constant table of key/text pairs and copies them into an
 * ordered map owned by each TextCatalogue. The constructor runs Build, which empties the map and
 * refills it from the table, so a catalogue is complete as soon as it exists. Find and Text then
 * look keys up in that map: Find reports a missing key as nullptr, while Text returns a shared
 * empty string instead. Pointers and references into the map stay valid until the next Build,
 * because its clear destroys every stored string. Texts containing %d or %s are returned
 * unformatted, so filling them in is left to the caller.
 */
#include "params/catalogue.h"

namespace prn {
namespace {

// One row of the built-in table: a numeric key and a pointer to a UTF-8 string literal. The rows
// are constexpr, live for the whole program and are only read during Build. The map keeps its own
// std::string copies, so nothing later depends on these pointers.
struct Entry {
    // The small values are TextId numbers, and the hexadecimal ones near the end are status codes.
    // They all share one int32_t key space, so giving a status code the same number as a TextId
    // would make Build keep only the row listed first. Every hexadecimal key is below 0x80000000,
    // so it fits int32_t without turning negative.
    int32_t key;
    // Must point to a real string, because Build constructs a std::string from it. Conversions
    // such as %d and %s in some rows are part of the text and are not expanded anywhere in this
    // file.
    const char* text;
};

// Texts are UTF-8. Note the trailing blank of 267 and the ideographic full
// stop (U+3002) ending 352: both are the printer driver's own texts.
constexpr Entry kEntries[] = {
    {104, "Printer Info"},
    {105, "Print Count"},
    {106, "Total Count"},
    {107, "Main Version"},
    {108, "Sub Version"},
    {109, "Printer S/N"},
    {110, "FPGA Version"},
    {111, "Chassis Temperature"},
    {112, "Head Temperature"},
    {113, "Heater roller Temperature"},
    {114, "Main Status"},
    {115, "Error Status"},
    {116, "Warning Status"},
    {117, "Total amount of cards had printed of the print head."},
    {118, "Total amount of cards had printed of the printer."},
    {119, "The printer's main-firmware version."},
    {120, "The printer's sub-firmware version."},
    {121, "The printer's serial number."},
    {122, "The printer's FPGA version."},
    {123, "Current temperature of the chassis."},
    {124, "Current temperature of the print head."},
    {125, "Current temperature of the heater roller."},
    {126, "The printer's main status."},
    {127, "The printer's error information."},
    {128, "The printer's warning information."},
    {129, "Option"},
    {130, "Option%d"},
    {131, "Ribbon Remainder"},
    {132, "Film Remainder"},
    {133, "Connect"},
    {134, "Disconnect"},
    {135, "The connect status of the option."},
    {136, "The percentage of ribbon remainder."},
    {137, "The percentage of film remainder."},
    {138, "Printer Setup"},
    {185, "Buzzer"},
    {186,
     "If the Buzzer's status is \"ON\". Buzzer will beep when printer occur error or warning. "
     "Otherwise, the buzzer will keep quiet always."},
    {187, "Delay Power Down"},
    {188,
     "If the value is set 0. The function is set to OFF. If the value is set to X, and the printer "
     "always run in Sleep Mode. The printer will power down after X minutes. The X value is in the "
     "range of 5 to 120."},
    {190, "ON"},
    {191, "OFF"},
    {202, "2ndPrinting Offset"},
    {203, "The offset of the begining position when transfer print to card."},
    {210, "Ribbon / Film Setup"},
    {211, "Ribbon Type"},
    {212, "Current ribbon type used."},
    {213, "Film Type"},
    {214, "Current film type used."},
    {215, "Ribn near end(%)"},
    {216, "Set the percentage of ribbon remainder for warning."},
    {217, "Film near end(%)"},
    {218, "Set the percentage of film remainder for warning."},
    {229, "Card Setup"},
    {230, "Card Type"},
    {231,
     "Set the card type will be used. The printer will use a set of heater config correspond with "
     "the card type for printing."},
    {232, "Decurl Time(Front)"},
    {233, "Set the front side's decurl time."},
    {234, "Decurl Time(Back)"},
    {235, "Set the back side's decurl time."},
    {236, "Std Card Exit"},
    {237, "Set the location of card ejected in standard case."},
    {238, "Error Card Exit"},
    {239, "Set the location of card ejected in error case."},
    {240, "Card Feed Mode"},
    {241,
     "Set the printer's feed cards method (Card cassette : Cards be feed from the card cassette. "
     "The printer will take cards from the card cassette automatically. Right(Auto) : Cards be "
     "feed from the right slot. The printer will take cards from the right slot automatically. "
     "Right(Manual) : Cards be feed from right slot. The printer will take cards from the right "
     "side slot after press the printer's set-key. )."},
    {242, "Card cassette"},
    {243, "Right(Auto)"},
    {244, "Eject Face"},
    {245, "set which side of cards will face up in cards ejecting."},
    {246, "Card Type Config"},
    {247, "Card Type"},
    {248, "The heater config correspond with the card type."},
    {249, "Heater Speed"},
    {250, "The heater's rolling speed in 2nd transfer printing of card type \"%s\"."},
    {251, "Heater Temperature Offset"},
    {252, "Set the heater's temperature of card type \"%s\"(182 ~ 212)."},
    {253, "Maintenance"},
    {254, "Error Rate Card Printed Count"},
    {255,
     "Total amount of cards had printed within a statistical cycle of error rate by the printer."},
    {256, "Card Count"},
    {257, "Amount of cards had set from the last reset time."},
    {258, "Item"},
    {259, "Status"},
    {260, "Attribute"},
    {261, "R&W"},
    {262, "R"},
    {263, "No Printer"},
    {265, "Units"},
    {266, "No Warning"},
    {267, "The connection is interrupted. Check the cable and printer, then try again later. "},
    {268, "Print Head S/N"},
    {269, "Series number of the printer's print head."},
    {270, "Yellow Shift HRZ(Front)"},
    {271,
     "Adjust the offset of the front side's yellow color's transfer print position. The direction "
     "of adjustment is parallel to the card's moving direction.(-127 ~ 127)"},
    {272, "Magenta Shift HRZ(Front)"},
    {273,
     "Adjust the offset of the front side's Magenta color's transfer print position. The direction "
     "of adjustment is parallel to the card's moving direction.(-127 ~ 127)"},
    {274, "Cyan Shift HRZ(Front)"},
    {275,
     "Adjust the offset of the front side's cyan color's transfer print position. The direction of "
     "adjustment is parallel to the card's moving direction.(-127 ~ 127)"},
    {276, "Black Shift HRZ(Front)"},
    {277,
     "Adjust the offset of the front side's black color's transfer print position. The direction "
     "of adjustment is parallel to the card's moving direction.(-127 ~ 127)"},
    {278, "Yellow Shift VTC(Front)"},
    {279,
     "Adjust the offset of the front side's yellow color's transfer print position. The direction "
     "of adjustment is perpendicular to the card's moving direction.(-10 ~ 10)"},
    {280, "Magenta Shift VTC(Front)"},
    {281,
     "Adjust the offset of the front side's Magenta color's transfer print position. The direction "
     "of adjustment is perpendicular to the card's moving direction.(-10 ~ 10)"},
    {282, "Cyan Shift VTC(Front)"},
    {283,
     "Adjust the offset of the front side's cyan color's transfer print position. The direction of "
     "adjustment is perpendicular to the card's moving direction.(-10 ~ 10)"},
    {284, "Black Shift VTC(Front)"},
    {285,
     "Adjust the offset of the front side's black color's transfer print position. The direction "
     "of adjustment is perpendicular to the card's moving direction.(-10 ~ 10)"},
    {286, "Yellow Shift VTC(Back)"},
    {287,
     "Adjust the offset of the back side's yellow color's transfer print position. The direction "
     "of adjustment is perpendicular to the card's moving direction.(-10 ~ 10)"},
    {288, "Magenta Shift VTC(Back)"},
    {289,
     "Adjust the offset of the back side's Magenta color's transfer print position. The direction "
     "of adjustment is perpendicular to the card's moving direction.(-10 ~ 10)"},
    {290, "Cyan Shift VTC(Back)"},
    {291,
     "Adjust the offset of the back side's cyan color's transfer print position. The direction of "
     "adjustment is perpendicular to the card's moving direction.(-10 ~ 10)"},
    {292, "Black Shift VTC(Back)"},
    {293,
     "Adjust the offset of the back side's black color's transfer print position. The direction of "
     "adjustment is perpendicular to the card's moving direction.(-10 ~ 10)"},
    {294, "Average Resistance"},
    {295, "Set the print head's average resistance value."},
    {296, "Card HRZ Print Pos"},
    {297,
     "Adjust the offset of the card's transfer print position. The direction of adjustment is "
     "parallel to the card's moving direction.(-5(±0.05) ~ 5(±0.05)The value printer saved may "
     "have an error range of 0.05mm.)"},
    {298, "Film HRZ Print Pos"},
    {299,
     "Adjust the offset of the film's 1st transfer print position. The direction of adjustment is "
     "parallel to the card's moving direction.(-5 ~ 5)"},
    {300, "Film HRZ Pos Set"},
    {301,
     "Adjust the offset of the film's 2nd transfer print position. The direction of adjustment is "
     "parallel to the card's moving direction.(-5 ~ 5)"},
    {302, "1st Ribbon Print Position Offset"},
    {303,
     "Adjust the offset of the ribbon's transfer print position. The direction of adjustment is "
     "parallel to the card's moving direction."},
    {304, "Film VTC Print Pos"},
    {305,
     "Adjust the offset of the film's 1st transfer print position. The direction of adjustment is "
     "perpendicular to the card's moving direction.(-10 ~ 10)"},
    {306, "2nd Print Speed Ratio Offset"},
    {307, "Adjust the offset value of the 2nd print speed ratio."},
    {308, "Preheat Start Temperature"},
    {309, "Set the preheat start temperature of the print head."},
    {310, "Preheat Stop Temperature"},
    {311, "Set the preheat stop temperature of the print head."},
    {312, "Print Head Fan Start Temperature"},
    {313, "Set the print head fan start temperature of the print head."},
    {314, "Print Head Fan Stop Temperature"},
    {315, "Set the print head fan stop temperature of the print head."},
    {316, "Preheat Data"},
    {317, "The data used in preheat."},
    {318, "Printer ID"},
    {319, "The ID be used to identify the printer current used."},
    {320, "IP Type"},
    {321, "Printer's ethernet IP type."},
    {322, "IP Address"},
    {323, "Printer's IP address."},
    {324, "Default Gateway"},
    {325, "Printer's default gateway IP address."},
    {326, "Subnet Mask"},
    {327, "Printer's subnet mask."},
    {328, "MAC Address"},
    {329, "Printer's MAC Address."},
    {330, "Timeouts"},
    {331, "Printer's max wait time in one communication cycle(0 ~ 240)."},
    {332, "Interface Setup"},
    {333, "Yellow Balance"},
    {334, "Set Yellow color's balance setting(±64)."},
    {335, "Magenta Balance"},
    {336, "Set Magenta color's balance setting(±64)."},
    {337, "Cyan Balance"},
    {338, "Set Cyan color's balance setting(±64)."},
    {339, "Black Balance Setting"},
    {340, "Set Black color's balance setting(±32)."},
    {341, "Density Adj(YMC)"},
    {342, "Adjust printer's YMC color's density(±64)."},
    {343, "Yellow Shift HRZ(Back)"},
    {344,
     "Adjust the offset of the back side's yellow color's transfer print position. The direction "
     "of adjustment is parallel to the card's moving direction.(-127 ~ 127)"},
    {345, "Magenta Shift HRZ(Back)"},
    {346,
     "Adjust the offset of the back side's Magenta color's transfer print position. The direction "
     "of adjustment is parallel to the card's moving direction.(-127 ~ 127)"},
    {347, "Cyan Shift HRZ(Back)"},
    {348,
     "Adjust the offset of the back side's cyan color's transfer print position. The direction of "
     "adjustment is parallel to the card's moving direction.(-127 ~ 127)"},
    {349, "Black Shift HRZ(Back)"},
    {350,
     "Adjust the offset of the back side's black color's transfer print position. The direction of "
     "adjustment is parallel to the card's moving direction.(-127 ~ 127)"},
    {351, "SPI Error Code"},
    {352, "SPI Error Code。"},
    {353, "Sleep Mode"},
    {354,
     "If the value is set 0. The function is set to OFF. If the value is set to X, and the printer "
     "always run in Ready to print status. The printer will power down after X minutes. The X "
     "value is in the range of 5 to 120."},
    {355, "Auto"},
    {356, "Card Reader 1"},
    {357, "The connection status of Card Reader 1."},
    {358, "IC R/W 1"},
    {359, "The connection status of IC R/W 1."},
    {360, "IC R/W 2"},
    {361, "The connection status of IC R/W 2."},
    {362, "External Box"},
    {363, "The connection status of External Box."},
    {365, "Head Info"},
    {366, "Version Info"},
    {367, "Image Setting"},
    {368, "Print Pos Set"},
    {369, "Density Setup"},
    {370, "Main Boot"},
    {371, "Density Adj(K)"},
    {372, "Adjust printer's K color's density(±32)."},
    {373, "Main Boot Version"},
    {374, "Sub Boot2"},
    {375, "Sub Boot2 Version"},
    {376, "Language"},
    {377, "Set the display language of printer's LCD."},
    {378, "LCD Contrast"},
    {379, "Set the display contrast of priner's LCD."},
    {380, "LCD Light"},
    {381, "Set the LCD Light \"On\" or \"Off\"."},
    {382,
     "Set the side of the card's magnetic or IC locate. It works when Magnetic Encoder is "
     "connect."},
    {383, "Color Brightness"},
    {384, "Set the brightness of the print result."},
    {385, "USB ID"},
    {386, "Set the USB ID \"On\" or \"Off\"."},
    {387, "Parallel Print"},
    {388,
     "\"Yes\": The printer will begin the next page printed after the printing page is end of "
     "transfer print. \"No\": The printer will begin the next page printed after the printing card "
     "ejected."},
    {389, "Card Rotate Pos."},
    {390, "Adjust the angle of the card when flip to horizontal(-10~10)."},
    {391, "Magnetic/IC Pos."},
    {392, "Chinese"},
    {393, "Japanese"},
    {394, "English"},
    {395, "Front"},
    {396, "Back"},
    {397, "Light"},
    {398, "Dark"},
    {399, "User"},
    {400, "Yes"},
    {401, "No"},
    {402, "System Setup"},
    {403, "Card Thickness"},
    {404, "THICK"},
    {405, "THIN"},
    {406,
     "Set the printer's print settings. According to the different thickness of the card, the "
     "printer use different print settings."},
    {407, "Middle"},
    {408, "Feeder Check"},
    {409, "Set the printer's Feeder Check capability \"On\" or \"Off\"."},
    {410, "Sub Boot1"},
    {411, "Sub Boot1 Version"},
    {412, "Print Mode"},
    {413,
     "Set the printer's Print Mode. Option : \"Performance\" Print speed is high priority; "
     "\"Quality\" K Panel print have high quality."},
    {414, "Performance"},
    {415, "Quality"},
    {416, "Dev Performance"},
    {417, "Duplex Print"},
    {418, "Perform the Duplex Print capability of the printer."},
    {419, "Bmp Resolution"},
    {420, "Perform the bitmap print resolution of the printer."},
    {421, "High Speed"},
    {422, "Perform the high speed capability of the printer."},
    {423, "Model ID"},
    {424, "Display current printer's Model ID."},
    {425, "Dev Config ID"},
    {426, "Display the printer's Device Config ID."},
    {427, "First Transfer Wait"},
    {428,
     "When the heating platen reaches the transferable printing temperature for the first time, "
     "the printer will implement the transfer process after the setting time (0 ~ 60 min) . (Wait "
     "time, start the timer after the heating platen reaches the target temperature, whether the "
     "printer prints or not.)"},
    {429, "Card Reader 1"},
    {430, "The connection status of Card Reader 1."},
    {431, "IC R/W 1"},
    {432, "The connection status of IC R/W 1."},
    {433, "IC R/W 2"},
    {434, "The connection status of IC R/W 2."},
    {435, "External Box"},
    {436, "The connection status of External Box."},
    {437, "Clean Count"},
    {438, "Print Count"},
    {439, "Clean Record"},
    {440, "Record the total runs of cleaning action."},
    {441, "Record the print count since last cleaning action ran."},
    {442, "Clean Info"},
    {443, "Clean Record"},
    {444, "No.%d's Print Counts"},
    {445, "Display the total print counts of the No.%d record."},
    {446, "Clean Period"},
    {447, "Clean Counts"},
    {448, "Display the total clean counts of the printer."},
    {449, "Maximum Print Counts"},
    {450, "Display the maximum print counts between every two consecutive cleaning cycles."},
    {0x00450002, "No support printer present."},
    {0x00570003, "The printer's interface is busy."},
    {0x45008006, "No Contact-IC Card present."},
    {0x45008007, "No Contactless-IC Card present."},
    {0x45008008, "Fan failure"},
    {0x45008009, "External Box failure"},
    {0x4500800A, "FPGA failure"},
    {0x4500800B, "Sub CPU failure"},
    {0x4500A001, "RFID module failure"},
};

}  // namespace

// Fills the map straight away, so Find, Text, Size and Entries can be used on a fresh catalogue
// without a separate setup call.
TextCatalogue::TextCatalogue() {
    Build();
}

// Rebuilds the map from kEntries in table order. A second call gives the same contents as the
// first, because the map is emptied first and the table never changes. Every pointer from Find and
// every reference from Text into the map is left dangling afterwards.
void TextCatalogue::Build() {
    // Clearing first keeps stale entries from surviving, because emplace would otherwise keep the
    // existing string for a key and skip the table's text.
    entries_.clear();
    // emplace inserts only when the key is absent, so if a key were listed twice the first row
    // would win and Size() would be one less than the number of rows. Each insert copies the C
    // string into a new std::string owned by the map. Keys are kept in ascending order, so
    // Entries() walks from 104 up to 0x4500A001 whatever order the table uses.
    for (const Entry& entry : kEntries) entries_.emplace(entry.key, entry.text);
}

// Logarithmic lookup in the ordered map. The returned pointer addresses the string inside the map
// node, and std::map never moves nodes on insert. It therefore stays valid while the catalogue
// lives and Build is not called again.
const std::string* TextCatalogue::Find(int32_t key) const {
    auto it = entries_.find(key);
    // A missing key gives nullptr rather than an empty string, so callers can tell "no entry"
    // apart from any stored text.
    return it == entries_.end() ? nullptr : &it->second;
}

// Lookup for display code that needs a string in every case. Example: key 264 has no row, since
// the table goes from 263 to 265, so Find returns nullptr and the shared empty string comes back.
// Here a missing key and an empty text look the same, so use Find when the difference matters.
const std::string& TextCatalogue::Text(int32_t key) const {
    // A function-local static is built once, on the first call (thread-safely since C++11), and
    // lives until the program exits. The reference returned for a missing key therefore never
    // dangles, which a reference to a temporary would.
    static const std::string kEmpty;
    const std::string* text = Find(key);
    // The result is either a reference into the map or a reference to kEmpty. Callers must not
    // keep a reference into the map across a call to Build.
    return text ? *text : kEmpty;
}

}  // namespace prn
