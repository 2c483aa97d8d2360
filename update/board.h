#pragma once
// Board identification used by the compatibility check: the Ethernet PHY
// identifier, the PoE controller's identification byte and the model name
// reported by the outside identity command.
//
// On the device the PHY is read through the MDIO registers of the Ethernet
// controller ("/dev/mem") and the PoE byte over the platform I2C driver
// ("/dev/hi_i2c"). Under a device root (NVR_ROOT) that has no such device
// nodes, the values come from text files instead, one number each (decimal,
// 0x hexadecimal or 0 octal): "/etc/board/phy" and "/etc/board/poe". A
// missing file reads as a failed probe (PHY -1, PoE 0).

// PHY identifier 1 of the PHY at MDIO address 4; -1 when the registers cannot
// be reached, 0 when the read did not complete or failed.
int board_phy_id(void);

// PoE controller identification byte; 0 when nothing could be read.
int get_poe_id(void);

// First line (at most 63 characters) of the output of the identity command
// "qxchip_update", found on PATH and run without a shell. False when the
// command cannot be run; the line is "" then.
bool board_model_line(char *line, unsigned size);
