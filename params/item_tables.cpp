/*
 * Builds the fixed item tables for Client or Server mode: eighteen slots of parameter items, each
 * giving its label, description id, edit kind and block mask, plus the ordered categories that map
 * tree positions to slots. FillSlots fills every slot, varying a few by mode and port kind.
 * BuildItemTables then records the mode's categories in order, and in Client Mode appends three
 * extra mapped indexes with no category id. It also ORs every item's mask into fullMask. TableFor
 * and CategoryId read the result by category index, returning nullptr or 0 outside the mapped or
 * named range.
 */
#include "params/item_tables.h"

#include <initializer_list>

namespace prn {
namespace {

using E = EditKind;
// One-letter aliases keep the table rows short: R read-only, T typed, C chosen.
constexpr E R = E::ReadOnly, T = E::Typed, C = E::Chosen;

// Block bits as the items carry them; the option settings also ask for a
// restart and the print positions for the ESC I command after a write.
constexpr BlockMask kOptionSettings = bits::OptionSetupBlock | bits::RestartAfterWrite;
constexpr BlockMask kPositions = bits::PrintPositionBlock | bits::EscIAfterWrite;
constexpr BlockMask kVtcShifts = bits::VerticalShiftBlock | bits::EscIAfterWrite;
// Horizontal shifts live in the printer setup block, while vertical shifts have their own block.
constexpr BlockMask kHrzShifts = bits::PrinterSetupBlock | bits::EscIAfterWrite;

// Resets the table before appending, so refilling a slot never keeps old items; the list must hold
// at most kMaxItems (25) items, as the array has no further room.
void Fill(ItemTable& table, std::initializer_list<ParamItem> items) {
    table = ItemTable{};
    for (const ParamItem& item : items) table.items[table.count++] = item;
}

// A label whose description is the next id.
constexpr ParamItem Next(TextId label, E kind, BlockMask mask) {
    // For FilmVtcPrintPos the description id is FilmVtcPrintPos + 1, so the text ids must keep
    // each label's description directly after it.
    return {label, label + 1, kind, mask};
}

void FillSlots(ItemTables& t, bool serverMode, bool networkPort) {
    using namespace text;
    // On a network port the address items and the IP type become read-only; otherwise addresses
    // are typed and the IP type is chosen.
    const E address = networkPort ? R : T;
    const E ipType = networkPort ? R : C;
    // Server Mode shows the option settings as editable choices that also ask for a restart;
    // Client Mode shows the option states read-only from the status block.
    if (serverMode) {
        Fill(t.slots[0], {{CardReader1Setting, 430, C, kOptionSettings},
                          {IcRw1Setting, 432, C, kOptionSettings},
                          {IcRw2Setting, 434, C, kOptionSettings},
                          {ExternalBoxSetting, 436, C, kOptionSettings}});
    } else {
        Fill(t.slots[0], {{CardReader1State, 357, R, bits::OptionStatusBlock},
                          {IcRw1State, 359, R, bits::OptionStatusBlock},
                          {IcRw2State, 361, R, bits::OptionStatusBlock},
                          {ExternalBoxState, 363, R, bits::OptionStatusBlock}});
    }
    // The card count is chosen from the two texts ChoicesFor gives: zero, or the current count.
    Fill(t.slots[1], {{CardCount, 257, C, bits::MaintCounterBlock},
                      {TotalCount, 118, R, bits::CounterBlock},
                      {RibbonRemainder, 136, R, bits::OptionStatusBlock},
                      {FilmRemainder, 137, R, bits::OptionStatusBlock},
                      {PrinterSerial, 121, R, bits::PrinterSerialBlock},
                      {ModelId, 424, R, bits::ModelIdText}});
    Fill(t.slots[2], {{Buzzer, 186, C, bits::PrinterSetupBlock},
                      {DelayPowerDown, 188, T, bits::PrinterSetupBlock},
                      {SleepMode, 354, T, bits::PrinterSetupBlock},
                      {Language, 377, C, bits::SystemConfigBlock},
                      {LcdContrast, 379, T, bits::SystemConfigBlock},
                      {LcdLight, 381, C, bits::SystemConfigBlock},
                      {FeederCheck, 409, C, bits::SystemConfigBlock},
                      {FirstTransferWait, 428, T, bits::OptionSetupBlock}});
    Fill(t.slots[3], {{RibbonType, 212, R, bits::RibbonFilmBlock},
                      {FilmType, 214, C, bits::RibbonFilmBlock},
                      {RibbonNearEnd, 216, T, bits::RibbonFilmBlock},
                      {FilmNearEnd, 218, T, bits::RibbonFilmBlock}});
    Fill(t.slots[4], {{CardType, 231, C, bits::CardSetupBlock},
                      {DecurlFront, 233, T, bits::CardSetupBlock},
                      {DecurlBack, 235, T, bits::CardSetupBlock},
                      {StdCardExit, 237, C, bits::CardSetupBlock},
                      {ErrorCardExit, 239, C, bits::CardSetupBlock},
                      {MagneticIcPos, 382, C, bits::SystemConfigBlock},
                      {EjectFace, 245, C, bits::CardSetupBlock},
                      {CardFeedMode, 241, C, bits::CardSetupBlock},
                      {CardThickness, 406, C, bits::SystemConfigBlock}});
    Fill(t.slots[5], {{TableCardType, 248, R, bits::CardTypeBlock},
                      {HeaterSpeed, 250, C, bits::CardTypeBlock},
                      {HeaterTempOffset, 252, T, bits::CardTypeBlock}});
    Fill(t.slots[6], {{PrinterId, 319, C, bits::EthernetBlock},
                      {IpType, 321, ipType, bits::EthernetBlock},
                      {IpAddress, 323, address, bits::EthernetBlock},
                      {DefaultGateway, 325, address, bits::EthernetBlock},
                      {SubnetMask, 327, address, bits::EthernetBlock},
                      {MacAddress, 329, R, bits::EthernetExtBlock},
                      {Timeouts, 331, T, bits::EthernetExtBlock},
                      {UsbId, 386, C, bits::SystemConfigBlock}});
    // Server Mode adds the average resistance and lets the head serial be typed; Client Mode shows
    // the head serial read-only.
    if (serverMode) {
        Fill(t.slots[7], {{PrintCount, 117, R, bits::CounterBlock},
                          {AverageResistance, 295, T, bits::MaintCounterBlock},
                          {HeadSerial, 269, T, bits::HeadSerialBlock}});
    } else {
        Fill(t.slots[7], {{PrintCount, 117, R, bits::CounterBlock},
                          {HeadSerial, 269, R, bits::HeadSerialBlock}});
    }
    Fill(t.slots[8], {{MainVersion, 119, R, bits::VersionRecord},
                      {SubVersion, 120, R, bits::CounterBlock},
                      {MainBoot, 373, R, bits::BootVersionBlock},
                      {SubBoot1, 411, R, bits::BootVersionBlock},
                      {SubBoot2, 375, R, bits::BootVersionBlock},
                      {FpgaVersion, 122, R, bits::CounterBlock}});
    Fill(t.slots[9], {{YellowBalance, 334, T, bits::ImageBlock},
                      {MagentaBalance, 336, T, bits::ImageBlock},
                      {CyanBalance, 338, T, bits::ImageBlock},
                      {BlackBalance, 340, T, bits::ImageBlock},
                      {ColorBrightness, 384, C, bits::SystemConfigBlock}});
    // Twenty items, under the 25 a table holds; each takes its description from the next text id.
    Fill(t.slots[10],
         {Next(FilmVtcPrintPos, T, kPositions),     Next(FilmHrzPrintPos, T, kPositions),
          Next(YellowShiftVtcFront, T, kVtcShifts), Next(MagentaShiftVtcFront, T, kVtcShifts),
          Next(CyanShiftVtcFront, T, kVtcShifts),   Next(BlackShiftVtcFront, T, kVtcShifts),
          Next(YellowShiftVtcBack, T, kVtcShifts),  Next(MagentaShiftVtcBack, T, kVtcShifts),
          Next(CyanShiftVtcBack, T, kVtcShifts),    Next(BlackShiftVtcBack, T, kVtcShifts),
          Next(YellowShiftHrzFront, T, kHrzShifts), Next(MagentaShiftHrzFront, T, kHrzShifts),
          Next(CyanShiftHrzFront, T, kHrzShifts),   Next(BlackShiftHrzFront, T, kHrzShifts),
          Next(YellowShiftHrzBack, T, kHrzShifts),  Next(MagentaShiftHrzBack, T, kHrzShifts),
          Next(CyanShiftHrzBack, T, kHrzShifts),    Next(BlackShiftHrzBack, T, kHrzShifts),
          Next(FilmHrzPosSet, T, kPositions),       Next(CardHrzPrintPos, T, kPositions)});
    Fill(t.slots[11],
         {{DensityYmc, 342, T, bits::ImageBlock}, {DensityK, 372, T, bits::ImageBlock}});
    Fill(t.slots[12], {{ParallelPrint, 388, C, bits::SystemConfigBlock},
                       {CardRotatePos, 390, T, bits::SystemConfigBlock},
                       {PrintMode, 413, C, bits::SystemConfigBlock}});
    Fill(t.slots[13], {{DuplexPrint, 418, R, bits::CapabilityBlock},
                       {BmpResolution, 420, R, bits::CapabilityBlock},
                       {HighSpeed, 422, R, bits::CapabilityBlock}});
    // Slot 14 is left with no items.
    Fill(t.slots[14], {});
    Fill(t.slots[15], {{CleanCounts, 448, R, bits::CleanInfoBlock},
                       {MaxPrintCounts, 450, R, bits::CleanInfoBlock},
                       {RecordPrintCounts, 445, R, bits::CleanInfoBlock}});
    // Slots 16 and 17 split slot 15's three items between the CleanPeriod and CleanRecord
    // categories.
    Fill(t.slots[16], {{CleanCounts, 448, R, bits::CleanInfoBlock},
                       {MaxPrintCounts, 450, R, bits::CleanInfoBlock}});
    Fill(t.slots[17], {{RecordPrintCounts, 445, R, bits::CleanInfoBlock}});
}

// Pairs a category's label id with the slot holding its items; the order of the arrays below is
// the tree order.
struct Category {
    TextId id;
    int slot;
};

// Ten Client categories; with the three extra slots they fill all 13 entries of categoryTables.
constexpr Category kClientCategories[] = {{text::PrinterInfo, 1},     {text::HeadInfo, 7},
                                          {text::VersionInfo, 8},     {text::PrinterSetup, 2},
                                          {text::CardSetup, 4},       {text::CardTypeConfig, 5},
                                          {text::RibbonFilmSetup, 3}, {text::ImageSetting, 9},
                                          {text::InterfaceSetup, 6},  {text::Option, 0}};
// Client Mode also maps three indexes that no category uses.
constexpr int kClientExtraSlots[] = {10, 11, 13};

// Eight Server categories and no extras, so indexes 8 to 12 stay unmapped.
constexpr Category kServerCategories[] = {{text::PrintPosSet, 10}, {text::DensitySetup, 11},
                                          {text::SystemSetup, 12}, {text::HeadInfo, 7},
                                          {text::Option, 0},       {text::DevPerformance, 13},
                                          {text::CleanRecord, 17}, {text::CleanPeriod, 16}};

}  // namespace

const ItemTable* ItemTables::TableFor(size_t categoryIndex) const {
    // Indexes at or past mappedCount, and any slot left at -1 or out of range, give nullptr; in
    // Client Mode indexes 10 to 12 reach slots 10, 11 and 13.
    if (categoryIndex >= mappedCount) return nullptr;
    int slot = categoryTables[categoryIndex];
    if (slot < 0 || static_cast<size_t>(slot) >= kSlotCount) return nullptr;
    return &slots[static_cast<size_t>(slot)];
}

TextId ItemTables::CategoryId(size_t categoryIndex) const {
    // Uses categoryCount, not mappedCount, so the extra Client indexes have a table but label 0.
    return categoryIndex < categoryCount ? categoryIds[categoryIndex] : 0;
}

ItemTables BuildItemTables(bool serverMode, PortKind portKind) {
    ItemTables t;
    t.serverMode = serverMode;
    // Starting every entry at -1 makes unmapped indexes give nullptr from TableFor.
    t.categoryTables.fill(-1);
    FillSlots(t, serverMode, portKind == PortKind::Network);

    std::span<const Category> categories = serverMode
                                               ? std::span<const Category>(kServerCategories)
                                               : std::span<const Category>(kClientCategories);
    // Copies the categories in order, so tree index n is entry n of the array.
    for (const Category& category : categories) {
        t.categoryTables[t.categoryCount] = category.slot;
        t.categoryIds[t.categoryCount++] = category.id;
    }
    t.mappedCount = t.categoryCount;
    // The extra slots go after the named categories, at indexes that CategoryId treats as having
    // none.
    if (!serverMode) {
        for (int slot : kClientExtraSlots) t.categoryTables[t.mappedCount++] = slot;
    }

    // All 18 slots count, including those no category of the mode maps, and the after-write action
    // bits stay in the mask.
    for (const ItemTable& table : t.slots) {
        for (const ParamItem& item : table.Items()) t.fullMask |= item.blockMask;
    }
    return t;
}

}  // namespace prn
