// The answers about tables: rows, cells, sections and caption, read and made by scripts.

#include "scripting/bridge/ScriptHTML.h"

#include "scripting/bridge/ScriptHTMLParts.h"
#include "zeph/host/ZephHTMLMessages.h"

#include <vector>

namespace ScriptHTMLParts {

// Answers one table message by walking the elements under the node the script asked about. The
// helpers count, above and first are shared by the cases, and every answer goes back through
// mBlock: a number in value, a node through AnswerNode, an error in code. A node that is missing
// or is no element returns at once and leaves the block as it came. Insertions and deletions first
// collect the rows or cells into a list, so the index is checked against that list before the tree
// is changed.
void HTMLAnswerer::Table(MessageT message) {
    Node* self = Self();
    if (self == nullptr || !self->IsElement()) return;
    auto count = [&](Node* scope, Node* stop, bool cells) {
        int32_t n = 0;
        bool found = false;
        // The callback cannot end the walk, so found makes it ignore what comes after stop. In a
        // row of td, th and self the count is 2. If stop is never met, the result is the number of
        // all matches.
        ForEachElement(scope, false, [&](Node* e) {
            if (found) return;
            if (e == stop) {
                found = true;
                return;
            }
            if (cells ? IsCell(e) : IsTag(e, kTagTr)) ++n;
        });
        return n;
    };
    auto above = [&](Node* node, bool sectionToo) -> Node* {
        for (Node* n = node->GetParent(); n != nullptr; n = n->GetParent()) {
            if (IsTag(n, kTagTable)) return n;
            // The table test comes first and holds for both kinds of question, so a row placed
            // straight in a table has that table as its section scope. Without sectionToo the
            // sections are passed over and the row is counted across the whole table.
            if (sectionToo && (IsTag(n, kTagTbody) || IsTag(n, kTagThead) || IsTag(n, kTagTfoot))) return n;
        }
        return nullptr;
    };
    auto first = [&](int16_t tag) -> Node* {
        Node* found = nullptr;
        ForEachElement(self, false, [&](Node* e) {
            if (found == nullptr && IsTag(e, tag)) found = e;
        });
        return found;
    };
    switch (message) {
        case kZephMsgCellIndex:
            // An element without a parent leaves value as the engine preset it.
            if (Node* row = ScriptDOM::ParentOf(self)) mBlock.value = count(row, self, true);
            return;
        case kZephMsgRowIndex:
        case kZephMsgSectionRowIndex:
            // A row in no table (or section) has no index.
            mBlock.value = -1;
            if (Node* scope = above(self, message == kZephMsgSectionRowIndex)) mBlock.value = count(scope, self, false);
            return;
        case kZephMsgCaption: ScriptDOM::AnswerNode(mBlock, first(kTagCaption)); return;
        case kZephMsgTHead: ScriptDOM::AnswerNode(mBlock, first(kTagThead)); return;
        case kZephMsgTFoot: ScriptDOM::AnswerNode(mBlock, first(kTagTfoot)); return;
        case kZephMsgDeleteTHead:
        case kZephMsgDeleteTFoot:
        case kZephMsgDeleteCaption: {
            const int16_t tag = message == kZephMsgDeleteTHead   ? kTagThead
                                : message == kZephMsgDeleteTFoot ? kTagTfoot
                                                                 : kTagCaption;
            // With no such part there is nothing to remove, and no error is set.
            if (Node* part = first(tag)) ScriptDOM::RemoveNode(mDocument, part);
            return;
        }
        case kZephMsgCreateTHead:
        case kZephMsgCreateTFoot:
        case kZephMsgCreateCaption: {
            if (!IsTag(self, kTagTable)) {
                mBlock.code = kDOMIndexSizeErr;
                return;
            }
            const int16_t tag = message == kZephMsgCreateTHead   ? kTagThead
                                : message == kZephMsgCreateTFoot ? kTagTfoot
                                                                 : kTagCaption;
            // Creating is repeatable: a part already there is answered and no second one is made.
            if (Node* existing = first(tag)) {
                ScriptDOM::AnswerNode(mBlock, existing);
                return;
            }
            // Before the first child that must follow it.
            Node* before = nullptr;
            // The order kept is caption, thead, tfoot, then bodies and rows. With children
            // caption, tfoot, tbody, a new thead stops at the tfoot and goes before it. If no
            // child must follow, before stays null and the part goes at the end.
            for (Node* n = ScriptDOM::FirstChildOf(self); n != nullptr && before == nullptr;
                 n = ScriptDOM::NextSiblingOf(n)) {
                const bool rows = IsTag(n, kTagTbody) || IsTag(n, kTagTr);
                if ((tag == kTagCaption && (rows || IsTag(n, kTagThead) || IsTag(n, kTagTfoot))) ||
                    (tag == kTagThead && (rows || IsTag(n, kTagTfoot))) || (tag == kTagTfoot && rows))
                    before = n;
            }
            Node* made = NewElement(tag);
            if (made == nullptr || ScriptDOM::AppendNode(mDocument, self, made, before) != 0) {
                mBlock.code = kDOMIndexSizeErr;
                return;
            }
            ScriptDOM::AnswerNode(mBlock, made);
            return;
        }
        case kZephMsgInsertRow:
        case kZephMsgSectionInsertRow:
        case kZephMsgInsertCell: {
            const bool cell = message == kZephMsgInsertCell;
            const int32_t index = mBlock.offset;
            if (index < -1) {
                mBlock.code = kDOMIndexSizeErr;
                return;
            }
            std::vector<Node*> parts;
            ForEachElement(self, false, [&](Node* e) {
                if (cell ? IsCell(e) : IsTag(e, kTagTr)) parts.push_back(e);
            });
            // With three rows the accepted indexes are -1 to 3. Both -1 and 3 mean the end, and 4
            // is an error.
            if (index > int32_t(parts.size())) {
                mBlock.code = kDOMIndexSizeErr;
                return;
            }
            Node* made = NewElement(cell ? kTagTd : kTagTr);
            if (made == nullptr) return;
            Node* parent = self;
            Node* before = nullptr;
            if (index >= 0 && size_t(index) < parts.size()) {
                before = parts[size_t(index)];
                // The list may hold rows from several sections, so the new row goes under the
                // parent of the row it precedes, which need not be self.
                parent = ScriptDOM::ParentOf(before);
            } else if (!cell && IsTag(self, kTagTable)) {
                // At the end of a table: into its last body, or a new one.
                Node* body = nullptr;
                for (Node* n = ScriptDOM::FirstChildOf(self); n != nullptr; n = ScriptDOM::NextSiblingOf(n))
                    if (IsTag(n, kTagTbody)) body = n;
                // When the table has rows, the parent of the last one found overrides the last
                // tbody, so the new row becomes a sibling of that row. The last tbody counts only
                // in a table without rows.
                if (!parts.empty()) body = ScriptDOM::ParentOf(parts.back());
                if (body == nullptr) {
                    body = NewElement(kTagTbody);
                    if (body == nullptr || ScriptDOM::AppendNode(mDocument, self, body, nullptr) != 0) return;
                }
                parent = body;
            }
            const int32_t code = ScriptDOM::AppendNode(mDocument, parent, made, before);
            if (code != 0) {
                mBlock.code = code;
                return;
            }
            ScriptDOM::AnswerNode(mBlock, made);
            return;
        }
        case kZephMsgDeleteRow:
        case kZephMsgSectionDeleteRow:
        case kZephMsgDeleteCell: {
            const bool cell = message == kZephMsgDeleteCell;
            std::vector<Node*> parts;
            ForEachElement(self, false, [&](Node* e) {
                if (cell ? IsCell(e) : IsTag(e, kTagTr)) parts.push_back(e);
            });
            // -1 is the last (as browsers take it), other negatives none.
            int32_t index = mBlock.offset;
            // With three rows -1 becomes 2. With none it becomes 0 - 1 = -1, which the range check
            // below turns into the index error.
            if (index == -1) index = int32_t(parts.size()) - 1;
            if (index < 0 || size_t(index) >= parts.size()) {
                mBlock.code = kDOMIndexSizeErr;
                return;
            }
            ScriptDOM::RemoveNode(mDocument, parts[size_t(index)]);
            return;
        }
        default: return;
    }
}

}  // namespace ScriptHTMLParts
