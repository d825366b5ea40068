/*
 * Names the text-catalogue keys that the parameter code uses for categories, parameters, live
 * status and the list's column and window words, as plain int32_t constants in the text namespace.
 * An item and a category are each identified by their label's id, so each constant is both the key
 * of its label and the identity that the item tables and the row functions compare against. Two
 * categories get rows of their own in rows.h: CardTypeConfig (246) and CleanRecord (443).
 */
#pragma once
// TextIds: the keys of the text catalogue that name categories and
// parameters. A parameter and a category are identified by their label's id.

#include <cstdint>

namespace prn {

using TextId = int32_t;

namespace text {
// Categories.
inline constexpr TextId PrinterInfo = 104, Option = 129, PrinterSetup = 138, RibbonFilmSetup = 210,
                        CardSetup = 229, CardTypeConfig = 246, InterfaceSetup = 332, HeadInfo = 365,
                        VersionInfo = 366, ImageSetting = 367, PrintPosSet = 368,
                        DensitySetup = 369, SystemSetup = 402, DevPerformance = 416,
                        CleanInfo = 442, CleanRecord = 443, CleanPeriod = 446;

// Option connection states (read only) and settings.
inline constexpr TextId CardReader1State = 356, IcRw1State = 358, IcRw2State = 360,
                        ExternalBoxState = 362;
// Each setting id is its connection state's id plus 73 (356 to 429, 358 to 431 and so on), and
// both groups step by two; they are separate constants, so nothing computes one from the other.
inline constexpr TextId CardReader1Setting = 429, IcRw1Setting = 431, IcRw2Setting = 433,
                        ExternalBoxSetting = 435;

// Printer info, head info and versions.
inline constexpr TextId CardCount = 256, TotalCount = 106, RibbonRemainder = 131,
                        FilmRemainder = 132, PrinterSerial = 109, ModelId = 423;
// PrintCount (105) sits next to TotalCount (106) in value but is grouped with the head info, so
// the groups here follow categories, not numeric order.
inline constexpr TextId PrintCount = 105, HeadSerial = 268, AverageResistance = 294;
// The version ids are scattered (107, 108, 110, 370, 374, 410), so a range test on values cannot
// stand in for membership of this group.
inline constexpr TextId MainVersion = 107, SubVersion = 108, MainBoot = 370, SubBoot1 = 410,
                        SubBoot2 = 374, FpgaVersion = 110;

// Printer setup.
inline constexpr TextId Buzzer = 185, DelayPowerDown = 187, SleepMode = 353, Language = 376,
                        LcdContrast = 378, LcdLight = 380, FeederCheck = 408,
                        FirstTransferWait = 427;

// Ribbon and film.
inline constexpr TextId RibbonType = 211, FilmType = 213, RibbonNearEnd = 215, FilmNearEnd = 217;

// Card setup and the card type table.
inline constexpr TextId CardType = 230, DecurlFront = 232, DecurlBack = 234, StdCardExit = 236,
                        ErrorCardExit = 238, MagneticIcPos = 391, EjectFace = 244,
                        CardFeedMode = 240, CardThickness = 403;
// These are the card type table's own columns. TableCardType (247) is a different key from
// CardType (230), though both name a card type.
inline constexpr TextId TableCardType = 247, HeaterSpeed = 249, HeaterTempOffset = 251;

// Interface setup.
inline constexpr TextId PrinterId = 318, IpType = 320, IpAddress = 322, DefaultGateway = 324,
                        SubnetMask = 326, MacAddress = 328, Timeouts = 330, UsbId = 385;

// Image, density and system setup.
inline constexpr TextId YellowBalance = 333, MagentaBalance = 335, CyanBalance = 337,
                        BlackBalance = 339, ColorBrightness = 383, DensityYmc = 341, DensityK = 371;
inline constexpr TextId ParallelPrint = 387, CardRotatePos = 389, PrintMode = 412;

// Print positions and colour shifts.
inline constexpr TextId FilmVtcPrintPos = 304, FilmHrzPrintPos = 298, FilmHrzPosSet = 300,
                        CardHrzPrintPos = 296;
// The vertical shifts form one run that steps by two, Yellow, Magenta, Cyan and Black, from 278 to
// 292; each back id is its front id plus 8.
inline constexpr TextId YellowShiftVtcFront = 278, MagentaShiftVtcFront = 280,
                        CyanShiftVtcFront = 282, BlackShiftVtcFront = 284, YellowShiftVtcBack = 286,
                        MagentaShiftVtcBack = 288, CyanShiftVtcBack = 290, BlackShiftVtcBack = 292;
// The horizontal shifts are split: the front ids run from 270 to 276 but the back ids from 343 to
// 349. The front-to-back offset is therefore 73 here and 8 for the vertical shifts.
inline constexpr TextId YellowShiftHrzFront = 270, MagentaShiftHrzFront = 272,
                        CyanShiftHrzFront = 274, BlackShiftHrzFront = 276, YellowShiftHrzBack = 343,
                        MagentaShiftHrzBack = 345, CyanShiftHrzBack = 347, BlackShiftHrzBack = 349;

// Capabilities.
inline constexpr TextId DuplexPrint = 417, BmpResolution = 419, HighSpeed = 421;

// Cleaning.
inline constexpr TextId CleanCounts = 447, MaxPrintCounts = 449, RecordPrintCounts = 444;

// Live status.
inline constexpr TextId ChassisTemperature = 111, HeadTemperature = 112, HeaterTemperature = 113,
                        MainStatus = 114, ErrorStatus = 115, WarningStatus = 116,
                        SpiErrorCode = 351;

// List and window words.
inline constexpr TextId OptionTemplate = 130, ColumnItem = 258, ColumnStatus = 259,
                        ColumnAttribute = 260, AttributeReadWrite = 261, AttributeRead = 262,
                        NoPrinter = 263, ColumnUnits = 265, NoWarning = 266,
                        ConnectionInterrupted = 267;
}  // namespace text

}  // namespace prn
