#pragma once
// The settings file "kelmo.conf.json" in the settings folder. Nothing is kept in memory: every
// read opens and parses the file again, every change rewrites it whole. All of it is safe from
// any thread; the operations never see each other's work half done.

#include <filesystem>

#include <nlohmann/json.hpp>

#include "conf/app_conf.hpp"

namespace kelmo::conf {

// The settings folder joined with "kelmo.conf.json", derived anew at every call.
std::filesystem::path app_conf_path();

// Always yields a record: a file that cannot be read gives the defaults (a missing one is
// created empty); a file that does not hold a record is overwritten with the defaults.
AppConf read_app_conf();

// Writes the record; on failure writes the defaults once instead. The outcome is only logged.
void write_app_conf(const AppConf& conf);

// The stored record with the patch's top-level members put in its place; the stored record
// unchanged when the patch is not an object or the result is not a valid record.
AppConf amend_app_conf(const AppConf& stored, const nlohmann::ordered_json& patch);

// The body of the command update_app_conf: read, amend with `data`, write, as one step.
void update_app_conf(const nlohmann::ordered_json& data);

}  // namespace kelmo::conf
