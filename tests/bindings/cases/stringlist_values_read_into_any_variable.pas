program p;
{ v := L.Values[k] into every kind of variable and with every kind of
  index: a variable that held a number or another text before, the index
  variable itself, Result, a name that is a number, a list changed between
  two reads, and a list that is nil or freed;
  each reads what the getter reads, and each error is the getter's own }
function ValueInResult: String;
var M: TStringList;
begin
  M := Lines;
  Result := 'old';
  Result := M.Values['B'];
end;
function ValueOfNilList: Integer;
var M: TStringList; v, k: String;
begin
  k := 'A';
  v := M.Values[k];
  Result := 0;
end;
function ValueOfFreedList: Integer;
var M: TStringList; v: String;
begin
  M := M.Create;
  M.Add('A=1');
  v := M.Values['A'];
  M.Free;
  v := M.Values['A'];
  Result := 0;
end;
var L: TStringList; i: Integer; v, w, k: String;
begin
  L := L.Create;
  for i := 1 to 5 do L.Add('KEY' + IntToStr(i) + '=value' + IntToStr(i));
  L.Add('7=seven');
  v := 12;
  for i := 1 to 3 do v := L.Values['KEY2'];
  OutType(v);
  v := 'other';
  v := L.Values['KEY2'];
  Out(v);
  w := v;
  v := v + '!';
  for i := 1 to 3 do w := L.Values['KEY2'];
  Out(v);
  Out(w);
  k := 'KEY3';
  k := L.Values[k];
  Out(k);
  k := L.Values[k];
  OutType(k);
  for i := 1 to 3 do v := L.Values[7];
  Out(v);
  L.Values['KEY2'] := 'two';
  for i := 1 to 3 do v := L.Values['KEY2'];
  Out(v);
  Lines.Add('B=from lines');
  for i := 1 to 3 do v := ValueInResult;
  Out(v);
  Try('ValueOfNilList');
  Try('ValueOfFreedList');
  L.Free;
end.
//----
program p;
var L: TStringList; v, k: String;
begin
  k := 'k';
  v := L.Values[k];
end.
