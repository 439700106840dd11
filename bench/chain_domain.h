/*
 * Builds the whole file as one string in a single pass. A fixed head carries the column legend,
 * the classes, the global object, the Bucket templates, its model and its symbols. A loop then
 * appends one line per bucket under each of the object, data-instance, component and link
 * sections, closing with the run code.
 */
#pragma once
// A generated domain file of any size: a chain of bucket objects, each with
// two scalar templates (Inflow and Outflow) and one link from its Outflow to
// the next bucket's Inflow, under the global object. Used by the large
// project benchmark and by the tests that compare saved files.

#include <string>

namespace dorirav::chain {

// With objects = 0 only the fixed sections and empty headers are written, and with 1 there are no
// links.
inline std::string DomainText(int objects) {
    std::string text =
        "[Information]\n"
        "Classes=ClassID \"Name\" \"Description\" \"IconInformation\"\n"
        "Models in Class (ClassID)=ModelID ClassID \"Name\" \"Description\" \"Formula\"\n"
        "Symbols in Class (ClassID) - Model (ModelID)=SymbolID ModelID ClassID \"Name\" Status DataLinkNum\n"
        "Data Templates in Class (ClassID)=DataNum ClassID \"Name\" DataType Units DefaultWidth DefaultHeight "
        "DefaultValueType \"Description\"\n"
        "Objects in Class (ClassID)=ObjectID ClassID \"Name\" \"Description\" ModelNum ParentID LastRunID\n"
        "Data Instances in Class (ClassID) - Object (ObjectID)=SrcObjectID SrcDataNum LastRunStep \"Value\" "
        "\"Description\"\n"
        "Component Objects=ObjectID ContainsID\n"
        "Data Links=SrcObjectID SrcDataNum DestObjectID DestDataNum LastRunStep Percentage \"Comment\"\n"
        "RunCode=Last run code\n\n"
        "[Classes]\n"
        "1=10000 \"Delay Class\" \"The predefined delay class.\" \"\"\n"
        "2=10001 \"Global Class\" \"The predefined global class.\" \"\"\n"
        "3=1 \"Bucket\" \"A store that passes on part of what it holds.\" \"\"\n\n"
        "[Objects in Global Class (10001)]\n"
        "1=0 10001 \"VOZE Globals\" \"Main object for storing global data\" -1 -1 -1\n\n"
        "[Data Templates in Bucket (1)]\n"
        "1=1 1 \"Inflow\" 0 0 1 1 1 \"Inflow\" \"What arrives from upstream.\" 3\n"
        "2=2 1 \"Outflow\" 1 0 1 1 1 \"Outflow\" \"What leaves downstream.\" 3\n\n"
        "[Models in Bucket (1)]\n"
        "1=1 1 \"Pass\" \"Passes on most of the inflow.\" \"function Initialisation()#EOLN#{#EOLN#  Outflow = "
        "0.0;#EOLN#  return 0;#EOLN#}#EOLN##EOLN#function Main()#EOLN#{#EOLN#  Outflow = Inflow * 0.9 + 1.0;"
        "#EOLN#  return 0;#EOLN#}\"\n\n"
        "[Symbols in Bucket (1) - Pass (1)]\n"
        "1=1 1 1 \"Inflow\" 0 0\n"
        "2=2 1 1 \"Outflow\" 0 1\n\n"
        "[Objects in Bucket (1)]\n";
    // Line keys start at 2 while object ids start at 1; bucket 1 becomes 2=1 1 "Bucket 1" "" 0 0
    // -1. Per the legend, that is model 0, parent object 0 (the globals) and no last run.
    for (int i = 1; i <= objects; ++i)
        text += std::to_string(i + 1) + '=' + std::to_string(i) + " 1 \"Bucket " + std::to_string(i) +
                "\" \"\" 0 0 -1\n";
    for (int i = 1; i <= objects; ++i) {
        const std::string id = std::to_string(i);
        text += "\n[Data Instances in Bucket (1) - Bucket " + id + " (" + id + ")]\n";
        // Data numbers are zero-based here (0 Inflow, 1 Outflow). Inflow starts at the bucket's
        // own number, e.g. bucket 3 holds "DOUBLE SCALAR 0 1 1 3.00000", and Outflow starts at 0.
        text += "1=" + id + " 0 -1 \"DOUBLE SCALAR 0 1 1 " + id + ".00000\" \"\"\n";
        text += "2=" + id + " 1 -1 \"DOUBLE SCALAR 0 1 1 0.00000\" \"\"\n";
    }
    text += "\n[Component Objects]\n";
    // Each line puts bucket i inside object 0, the global object.
    for (int i = 1; i <= objects; ++i) text += std::to_string(i) + "=0 " + std::to_string(i) + '\n';
    text += "\n[Data Links]\n";
    // Link i runs from bucket i's data 1 (Outflow) to bucket i + 1's data 0 (Inflow) at 100
    // percent, so 3 buckets give 2 links.
    for (int i = 1; i < objects; ++i)
        text += std::to_string(i) + '=' + std::to_string(i) + " 1 " + std::to_string(i + 1) + " 0 -1 100 \"\"\n";
    text += "\n[RunCode]\nLast run code=0\n";
    return text;
}

}  // namespace dorirav::chain
