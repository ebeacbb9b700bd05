program p;

function StringBeforeFirst: Integer; begin Result := Lines.Strings[-1]; end;
function StringAfterLast: Integer; begin Result := Lines.Strings[Lines.Count]; end;
function InsertIntoSorted: Integer;
begin
  Lines.Sorted := True;
  Lines.Insert(0, 'x');
end;
function NegativeCount: Integer; begin TestList.Count := -1; end;
function CapacityBelowCount: Integer; begin TestList.Capacity := 1; end;
function ItemAfterLast: Integer; begin Result := TestList.Items[5]; end;
function AddStringsOfNothing: Integer; begin Lines.AddStrings(0); end;
function EqualsOfAComponent: Integer; begin Result := Lines.Equals(Owner1); end;
function AssignNothing: Integer; begin Lines.Assign(0); end;
function AssignAComponent: Integer; begin Lines.Assign(Owner1); end;
function ObjectAfterLast: Integer; begin Result := Lines.Objects[9]; end;
function NameAfterLast: Integer; begin Result := Lines.Names[9]; end;
function ComponentAfterLast: Integer; begin Result := Owner1.Components[2]; end;

begin
  Lines.Add('a');
  Lines.Add('b');
  TestList.Count := 3;
  Try('StringBeforeFirst');
  Try('StringAfterLast');
  Try('InsertIntoSorted');
  Out(Lines.Count);
  Try('NegativeCount');
  Try('CapacityBelowCount');
  Out(TestList.Count);
  Try('ItemAfterLast');
  Try('AddStringsOfNothing');
  Try('EqualsOfAComponent');
  Try('AssignNothing');
  Try('AssignAComponent');
  Out(Lines.Count);
  Try('ObjectAfterLast');
  Try('NameAfterLast');
  Try('ComponentAfterLast');
end.
