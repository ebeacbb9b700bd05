program p;
var a, b: Variant;

function MoveText: Integer;
var a, b: Variant;
begin
  a := 'text';
  b := 1;
  MOVE(a, b, 8);
  Out(b);
end;

function MoveIntoText: Integer;
var a, b: Variant;
begin
  a := 1;
  b := 'text';
  MOVE(a, b, 8);
  Out(b);
end;

function MoveNegative: Integer;
var a, b: Variant;
begin
  a := 1;
  b := 2;
  MOVE(a, b, -1);
  Out(b);
end;

function MoveHuge: Integer;
var a, b: Variant;
begin
  a := 1;
  b := 2;
  MOVE(a, b, 1000000000);
  Out(b);
end;

function MoveArray: Integer;
var a, b: Variant;
begin
  a := VARARRAYOF(1);
  b := 2;
  MOVE(a, b, 16);
  Out(b);
end;

begin
  a := 5;
  b := 7;
  MOVE(a, b, 0);
  Out(b);
  MOVE(a, b, 4);
  OutType(b);
  a := 2.5;
  MOVE(a, b, 16);
  OutType(b);
  Try('MoveText');
  Try('MoveIntoText');
  Try('MoveNegative');
  Try('MoveHuge');
  Try('MoveArray');
end.
