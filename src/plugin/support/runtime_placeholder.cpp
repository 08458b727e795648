namespace qlrp {}
