/*
 * Holds the add-in's three commands in identifier order and looks one up by its identifier.
 */
#include "addin/CommandTable.h"

#include "export/ExportCommand.h"
#include "product/HelpCommand.h"

const Command CommandTable[kCommandCount] = {
    {"Pelorin_Export\nExport\nExport a 3DM file\nExport", OnExportCommand, "export.html"},
    {"Pelorin_Help\nHelp\nDisplay the Pelorin for Solid Edge help file\nHelp", OnHelpCommand, "help.html"},
    {"Pelorin_About\nAbout\nDisplay the Pelorin for Solid Edge about box\nAbout", OnAboutCommand, "about.html"},
};

const Command* FindCommand(long commandId)
{
    // As unsigned, a negative identifier becomes huge, so one comparison rejects it too: -1 yields
    // null.
    unsigned long index = static_cast<unsigned long>(commandId);
    return index < kCommandCount ? &CommandTable[index] : nullptr;
}
