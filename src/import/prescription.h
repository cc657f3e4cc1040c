#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/app_context.h"
#include "platform/clock.h"
#include "platform/xml.h"

namespace vistrel::import {

// Imports one incoming prescription message into its patient's file and
// returns the personal identity number as the message gives it. The patient
// file is loaded (or made new), its six patient fields overwritten, every
// item merged into the medication list and the file written once at the
// end; nothing is written when anything fails. An item that the patient
// file already holds as the same prescription (its ID, article number,
// prescription time, and RegNr when the message gives one, compared as the
// file holds texts) is not merged again, so a message met a second time
// adds nothing. A number that cannot name a file in the data folder (see
// IsSafePnr) writes nothing and comes back empty, so the scan sets the
// message aside. A patient file another program is changing raises
// errPatientFileInUse at once, without waiting. Every error reaches the
// caller; those of the file system are system faults
// (AppError::systemFault), the others are the message's or its patient
// file's.
std::string ReadPrescriptionFile(AppContext& ctx, const std::string& sPath);

// The same for a message loaded already (see ParseMessage).
std::string ImportMessage(AppContext& ctx, const xml::Document& msg);

// The product list of a message: root VnrCheck, one Product per prescribed
// item in message order, each in the patient file's Product layout. The
// clock gives the RegNr of an item whose RegNr is empty. A missing source
// raises 91, a number of dispensings that is not a number raises 13.
xml::Document BuildNefXML(const xml::Document& xmlDoc, const Clock& clock);

// One older entry met by the merge of `product`: of the same medicine (the
// same RegNr, read once into `newRegNr`), it stops being current and hands
// its note and flags on. Raises 13 for a flag that is no number. Its
// Checked is written through `edit`, as a damaged file may hold later
// entries (or the list itself) inside it.
void MergeOlderEntry(xml::Removals& edit, xml::Node older, const std::string& olderRegNr, xml::Node product,
                     std::optional<std::string>& newRegNr);

// Never called by the program: the article-number check is built and
// tested, not used. The request: a VnrCheck list carrying each item's
// article number, the product data left empty.
xml::Document BuildVnrXML(const xml::Document& xmlDoc);

// Never called by the program, as BuildVnrXML. Posts BuildVnrXML's request to <server>/vistrel/vnr.asp and returns the
// answer as a document; an answer that does not parse raises errVnrCheck.
xml::Document CheckVnr(AppContext& ctx, const xml::Document& xmlDoc);

// Whether a personal identity number may become a patient file's name: not
// ".", "..", without a folder separator or a control character, and short
// enough for <pnr>.xml to fit in a file name.
bool IsSafePnr(std::string_view pnr);

// Loads a message file. Raises errPrescriptionFile when it does not parse
// (or cannot be read).
xml::Document LoadMessage(const std::string& path);

// The same for a message's bytes, read already.
xml::Document ParseMessage(std::string_view bytes);

}  // namespace vistrel::import
